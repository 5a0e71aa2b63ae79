/*
 * Builds the twiddle table and bit-reversal permutation once for a power-of-two length, then
 * transforms data in place with iterative radix-2 butterflies. forward and inverse share
 * _transform; inverse conjugates each twiddle factor and then scales the result by 1/size. Every
 * call needs data of exactly the plan's length.
 */
#include "sync/fft.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace lirenna {

FftPlan::FftPlan(std::size_t size) : _size(size)
{
    // size & (size - 1) clears the lowest set bit, so it is zero only for powers of two: 8 & 7 = 0
    // but 6 & 5 = 4. Zero needs its own test because 0 & (0 - 1) is also 0.
    if (size == 0 || (size & (size - 1)) != 0) {
        throw std::invalid_argument("FFT length must be a power of two");
    }
    _twiddles.reserve(size);
    // The table holds 1 + 2 + … + size/2 = size - 1 factors, and the stage with half-length h
    // starts at index h - 1.
    for (std::size_t half = 1; half < size; half <<= 1) {
        for (std::size_t k = 0; k < half; ++k) {
            const double angle = -std::numbers::pi * double(k) / double(half);
            _twiddles.emplace_back(std::cos(angle), std::sin(angle));
        }
    }
    _reversed.resize(size);
    int bits = 0;
    while ((std::size_t(1) << bits) < size) {
        ++bits;
    }
    // Reverses the low bits of i: with 3 bits, 1 (001) maps to 4 (100) and 3 (011) maps to 6
    // (110).
    for (std::size_t i = 0; i < size; ++i) {
        std::size_t r = 0;
        for (int b = 0; b < bits; ++b) {
            r |= ((i >> b) & 1) << (bits - 1 - b);
        }
        _reversed[i] = r;
    }
}

std::size_t FftPlan::sizeFor(std::size_t n)
{
    std::size_t size = 1;
    while (size < n) {
        size <<= 1;
    }
    return size;
}

void FftPlan::forward(std::vector<std::complex<double>>& data) const
{
    _transform(data, false);
}

void FftPlan::inverse(std::vector<std::complex<double>>& data) const
{
    _transform(data, true);
    const double scale = 1.0 / double(_size);
    for (auto& v : data) {
        v *= scale;
    }
}

void FftPlan::_transform(std::vector<std::complex<double>>& data, bool inverse) const
{
    if (data.size() != _size) {
        throw std::invalid_argument("FFT data does not match the plan's length");
    }
    for (std::size_t i = 0; i < _size; ++i) {
        // Swapping only when i < r exchanges each pair once; fixed points such as 0 stay where
        // they are.
        if (i < _reversed[i]) {
            std::swap(data[i], data[_reversed[i]]);
        }
    }
    for (std::size_t half = 1; half < _size; half <<= 1) {
        // For half = 4 the stage's factors start after the 1 + 2 = 3 factors of the earlier
        // stages.
        const std::complex<double>* twiddles = _twiddles.data() + (half - 1);
        for (std::size_t start = 0; start < _size; start += 2 * half) {
            for (std::size_t k = 0; k < half; ++k) {
                // Written out: std::complex's operator* checks for infinities on every call.
                const std::complex<double> w = twiddles[k];
                const double wr = w.real();
                // Negating the imaginary part uses the conjugate factor, which turns the forward
                // transform into the unscaled inverse.
                const double wi = inverse ? -w.imag() : w.imag();
                const std::complex<double> b = data[start + k + half];
                const std::complex<double> odd{b.real() * wr - b.imag() * wi, b.real() * wi + b.imag() * wr};
                const std::complex<double> a = data[start + k];
                data[start + k + half] = a - odd;
                data[start + k] = a + odd;
            }
        }
    }
}

} // namespace lirenna
