// FFmpeg's listings as the program reads them while they stream in: the packet
// listing, the scene scores and the description of the input. Any bytes, cut at any
// place, are read without a fault, and the readers' results stay coherent.
#include "frames/ffmpeg_listing_readers.h"
#include "video/ffmpeg_input_streams.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lirenna;
    if (size < 1) {
        return 0;
    }
    // The first byte says where the bytes are cut into two reads.
    const QByteArrayView all(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype cut = all.isEmpty() ? 0 : qsizetype(data[0]) % (all.size() + 1);
    const QByteArrayView first = all.first(cut);
    const QByteArrayView second = all.sliced(cut);

    // Read in two pieces or in one, the result is the same.
    FramePacketReader packets;
    packets.feed(first);
    packets.feed(second);
    packets.finish();
    FramePacketReader whole;
    whole.feed(all);
    whole.finish();
    const FrameTable table = packets.table();
    if (!(table == whole.table()) || std::size_t(table.frameCount()) > packets.packetCount()) {
        __builtin_trap();
    }
    // In display order, and the cache's form reads back the same table.
    for (std::size_t i = 1; i < table.times().size(); ++i) {
        if (table.times()[i] < table.times()[i - 1]) {
            __builtin_trap();
        }
    }
    const std::optional<FrameTable> cached = FrameTable::deserialize(table.serialize());
    if (!cached || !(*cached == table)) {
        __builtin_trap();
    }

    SceneScoreReader scenes;
    scenes.feed(first);
    std::vector<ShotScore> scores = scenes.takeScores();
    scenes.feed(second);
    scenes.finish();
    for (const ShotScore& s : scenes.takeScores()) {
        scores.push_back(s);
    }
    if (!scenes.takeScores().empty()) {
        __builtin_trap(); // taken scores are gone
    }
    SceneScoreReader scenesWhole;
    scenesWhole.feed(all);
    scenesWhole.finish();
    const std::vector<ShotScore> once = scenesWhole.takeScores();
    if (once.size() != scores.size()) {
        __builtin_trap();
    }
    for (std::size_t i = 0; i < once.size(); ++i) {
        const bool sameScore =
            once[i].score == scores[i].score || (std::isnan(once[i].score) && std::isnan(scores[i].score));
        if (once[i].time != scores[i].time || !sameScore) {
            __builtin_trap();
        }
    }

    FfmpegInputHeader header;
    FfmpegInputStreams streams;
    LineSplitter lines;
    const auto onLine = [&](QByteArrayView line) {
        header.readLine(line);
        streams.readLine(line);
    };
    lines.feed(first, onLine);
    lines.feed(second, onLine);
    lines.finish(onLine);
    if (streams.hasMovingPicture() && !streams.sawInput()) {
        __builtin_trap();
    }
    if (header.complete()) {
        (void)(header.start() - header.playerOrigin());
    }
    return 0;
}
