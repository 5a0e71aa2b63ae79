#pragma once

#include <complex>
#include <vector>

namespace lirenna {

// An in-place radix-2 fast Fourier transform of a length that is a power of two,
// enough for correlating two long signals. The twiddle factors are made once per
// length and kept by the plan.
class FftPlan {
public:
    explicit FftPlan(std::size_t size);

    std::size_t size() const { return _size; }
    // Forward transform; inverse divides by the size, so inverse(forward(x)) == x.
    void forward(std::vector<std::complex<double>>& data) const;
    void inverse(std::vector<std::complex<double>>& data) const;

    // The smallest power of two at least n.
    static std::size_t sizeFor(std::size_t n);

private:
    void _transform(std::vector<std::complex<double>>& data, bool inverse) const;

    std::size_t _size;
    // e^(-2πik/(2h)) for k < h, for each stage's half-length h = 1, 2, 4, … in turn, so
    // that each stage reads its factors in order.
    std::vector<std::complex<double>> _twiddles;
    std::vector<std::size_t> _reversed; // bit-reversed index of each position
};

} // namespace lirenna
