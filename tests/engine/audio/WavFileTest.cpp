/*
 * Checks the WAV reader and writer against real files on disk. Small helpers assemble files byte
 * by byte, so each test can bend a single header field or chunk and leave the rest valid. Round
 * trips cover what the writer produces, and the handmade files cover what the reader must accept
 * from elsewhere or refuse with a reason.
 */
#include "engine/audio/WavFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../resources/TempResources.h"

namespace {

using Engine::WavSound;

// Little-endian building blocks for hand-made files.
std::string U32(std::uint32_t v) { return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)}; }
std::string U16(std::uint16_t v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
// The size field leaves out the padding byte that keeps chunks on even offsets. "abc" is stored
// with size 3 but takes four bytes, and a reader that skips only three loses the next chunk. The
// id must be four characters.
std::string Chunk(const std::string& id, const std::string& body) {
    return id + U32(static_cast<std::uint32_t>(body.size())) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}
// The block size is passed in rather than computed from channels and bits, so a test can make it
// contradict them.
std::string Fmt(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, std::uint16_t block) {
    return Chunk("fmt ", U16(tag) + U16(channels) + U32(22050) + U32(22050u * block) + U16(block) + U16(bits));
}
// The RIFF size counts the four bytes of "WAVE" plus the chunks, but not the eight bytes before
// them.
std::string Riff(const std::string& chunks) { return "RIFF" + U32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks; }
// Three stereo frames: (1, -1), (32767, -32768), (256, 2).
const std::string kStereoData = U16(1) + U16(0xFFFF) + U16(0x7FFF) + U16(0x8000) + U16(256) + U16(2);
// The decoded form of the bytes above; the two must be changed together.
const std::vector<std::int16_t> kStereoSamples = {1, -1, 32767, -32768, 256, 2};

struct WavFiles : ::testing::Test {
    Engine::Testing::TempResources files;
    std::filesystem::path Put(const std::string& name, const std::string& bytes) {
        files.Write(name, bytes);
        return files.root / name;
    }
};

TEST_F(WavFiles, WrittenSoundsReadBackSampleForSample) {
    for (int channels : {1, 2}) {
        // Eight values divide evenly into mono and stereo frames, and they include both ends of
        // the 16-bit range, where a scaling or sign error would show.
        WavSound sound{channels, 44100, {0, 1, -1, 32767, -32768, 12345, -54, 7}};
        std::string error;
        auto file = files.root / ("RoundTrip" + std::to_string(channels) + ".wav");
        ASSERT_TRUE(Engine::WriteWav(file, sound, error)) << error;
        WavSound back;
        ASSERT_TRUE(Engine::ReadWav(file, back, error, 1000)) << error;
        EXPECT_EQ(back.channels, channels);
        EXPECT_EQ(back.sampleRate, 44100);
        EXPECT_EQ(back.samples, sound.samples) << channels << " channels";
    }
}

TEST_F(WavFiles, HeaderVariantsOtherWritersProduceAreRead) {
    // In the extensible form the tag 0xFFFE only points to the real format further on, here the 1
    // for PCM after the channel mask. The extension is 22 bytes: 2 + 4 + 2 + 14. The last 14 are
    // filler, so the reader must not depend on them.
    std::string extensible = Chunk("fmt ", U16(0xFFFE) + U16(2) + U32(22050) + U32(88200) + U16(4) + U16(16) + U16(22) +
                                               U16(16) + U32(3) + U16(1) + std::string(14, '\x01'));
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::int16_t> samples;
    };
    // The cut-short case announces 400 bytes but holds 10. Two stereo frames of 4 bytes are kept
    // and the remaining 2 bytes, half a frame, are dropped.
    for (const Case& c : {Case{"plain", Riff(Fmt(1, 2, 16, 4) + Chunk("data", kStereoData)), kStereoSamples},
                          {"extensible header", Riff(extensible + Chunk("data", kStereoData)), kStereoSamples},
                          {"odd-sized chunk before the data", Riff(Chunk("LIST", "abc") + Fmt(1, 2, 16, 4) + Chunk("data", kStereoData)),
                           kStereoSamples},
                          {"data cut short keeps whole frames",
                           Riff(Fmt(1, 2, 16, 4) + "data" + U32(400) + kStereoData.substr(0, 10)), {1, -1, 32767, -32768}}}) {
        WavSound sound;
        std::string error;
        ASSERT_TRUE(Engine::ReadWav(Put("Case.wav", c.bytes), sound, error, 1000)) << c.name << ": " << error;
        EXPECT_EQ(sound.channels, 2) << c.name;
        EXPECT_EQ(sound.sampleRate, 22050) << c.name;
        EXPECT_EQ(sound.samples, c.samples) << c.name;
    }
}

TEST_F(WavFiles, FilesThatAreNot16BitPcmAreRefusedWithTheReason) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // Each file has one defect, and the expected reason is matched as part of the message. Two
    // 16-bit channels need blocks of 4 bytes, so 3 is malformed. The size 0xFFFFFFF0 guards the
    // bounds check: added to the body's offset of 20 in 32 bits, it would wrap round to 4 and look
    // valid.
    for (const Case& c : {Case{"empty", "", "not a RIFF WAVE"},
                          {"not RIFF", "OggS and then some bytes", "not a RIFF WAVE"},
                          {"8-bit", Riff(Fmt(1, 1, 8, 1) + Chunk("data", "abcd")), "16-bit PCM only"},
                          {"float", Riff(Fmt(3, 1, 32, 4) + Chunk("data", "abcd")), "16-bit PCM only"},
                          {"block size not the channels' samples", Riff(Fmt(1, 2, 16, 3) + Chunk("data", kStereoData)), "malformed"},
                          {"no data", Riff(Fmt(1, 2, 16, 4)), "no data chunk"},
                          {"data before format", Riff(Chunk("data", kStereoData) + Fmt(1, 2, 16, 4)), "no format chunk"},
                          {"chunk size past the end", Riff("fmt " + U32(0xFFFFFFF0u) + "xx"), "no format chunk"},
                          {"longer than allowed", Riff(Fmt(1, 2, 16, 4) + Chunk("data", kStereoData + kStereoData)), "too long"}}) {
        WavSound sound;
        std::string error;
        // The limit of 5 matters only to the last case, whose doubled data holds six frames.
        EXPECT_FALSE(Engine::ReadWav(Put("Bad.wav", c.bytes), sound, error, 5)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    WavSound sound;
    std::string error;
    EXPECT_FALSE(Engine::ReadWav(files.root / "Missing.wav", sound, error, 5));
    // For a file that cannot be opened the wording is left free, but some message must be set.
    EXPECT_FALSE(error.empty());
}

}  // namespace
