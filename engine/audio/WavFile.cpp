/*
 * Converts between RIFF WAVE bytes and `WavSound`. Reading loads the whole file into memory and
 * walks its chunks in order; the format chunk has to come before the data chunk, since its block
 * size turns bytes into frames. The first data chunk read ends the walk. `sound` is touched only
 * after the format and length have passed their checks, so a read that returns false leaves it as
 * it was. Writing builds the complete file in memory before it opens the target.
 */
#include "engine/audio/WavFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace Engine {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// WAVE is little-endian on every host; bytes are assembled explicitly.
std::uint32_t Read32(const unsigned char* p) {
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::uint16_t Read16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}
void Put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

struct Format {
    std::uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0;
    std::uint32_t sampleRate = 0;
};

bool ParseFormat(const unsigned char* p, std::uint32_t size, Format& format, std::string& error) {
    if (size < 16) {
        error = "malformed WAVE format chunk";
        return false;
    }
    format.tag = Read16(p);
    format.channels = Read16(p + 2);
    format.sampleRate = Read32(p + 4);
    // Bytes 8 to 11, the byte rate, are passed over; nothing here depends on them.
    format.blockAlign = Read16(p + 12);
    format.bits = Read16(p + 14);
    // The extensible header names the real format in the first two bytes of its sub-format GUID.
    if (format.tag == kFormatExtensible && size >= 26) format.tag = Read16(p + 24);
    if (format.tag != kFormatPcm || format.bits != 16) {
        error = "unsupported WAVE encoding (format " + std::to_string(format.tag) + ", " + std::to_string(format.bits) +
                " bits); 16-bit PCM only";
        return false;
    }
    // A block is one 16-bit sample per channel, so stereo needs exactly 4 bytes. Passing this
    // check also means `blockAlign` is not zero, which the division in `ReadWav` relies on.
    if (format.channels == 0 || format.blockAlign != 2 * format.channels) {
        error = "malformed WAVE format chunk (" + std::to_string(format.channels) + " channels, block of " +
                std::to_string(format.blockAlign) + " bytes)";
        return false;
    }
    return true;
}

}  // namespace

bool ReadWav(const std::filesystem::path& file, WavSound& sound, std::string& error, std::int64_t maxFrames) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open sound file";
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }

    Format format;
    bool haveFormat = false;
    // `at` stands on a chunk header, four bytes of id and four of size. The condition makes sure
    // all eight are there, so `available` cannot wrap below zero.
    for (std::size_t at = 12; at + 8 <= size;) {
        std::uint32_t chunkSize = Read32(data + at + 4);
        const unsigned char* body = data + at + 8;
        std::size_t available = size - (at + 8);
        if (std::memcmp(data + at, "fmt ", 4) == 0) {
            if (chunkSize > available) break;
            if (!ParseFormat(body, chunkSize, format, error)) return false;
            haveFormat = true;
        } else if (std::memcmp(data + at, "data", 4) == 0) {
            // Without a format the bytes cannot be split into frames, so the walk ends and the
            // message at the bottom names the missing chunk.
            if (!haveFormat) break;
            // Whole frames only: a stereo chunk that declares 1000 bytes with 403 left in the file
            // gives 403 / 4 = 100 frames, and the last 3 bytes are dropped.
            std::size_t frames = std::min<std::size_t>(chunkSize, available) / format.blockAlign;
            if (static_cast<std::int64_t>(frames) > maxFrames) {
                error = "sound too long (" + std::to_string(frames) + " frames)";
                return false;
            }
            sound.channels = format.channels;
            sound.sampleRate = static_cast<int>(format.sampleRate);
            sound.samples.resize(frames * format.channels);
            for (std::size_t i = 0; i < sound.samples.size(); ++i)
                sound.samples[i] = static_cast<std::int16_t>(Read16(body + 2 * i));
            return true;
        }
        // Chunks are padded to an even length.
        std::size_t next = at + 8 + std::size_t{chunkSize} + (chunkSize & 1u);
        // Where `size_t` has 32 bits a huge chunk size can wrap the sum: at 12, a size of
        // 0xFFFFFFF8 leads back to 12, and the loop would never end.
        if (next <= at) break;
        at = next;
    }
    error = haveFormat ? "WAVE file holds no data chunk" : "WAVE file holds no format chunk before its data";
    return false;
}

bool WriteWav(const std::filesystem::path& file, const WavSound& sound, std::string& error) {
    auto channels = static_cast<std::uint16_t>(sound.channels);
    auto dataBytes = static_cast<std::uint32_t>(sound.samples.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // The RIFF size leaves out its own 8 byte header: 44 header bytes less 8 is 36, plus the
    // samples. 100 mono samples take 200 bytes, so this holds 236 and the file is 244 bytes long.
    Put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, kFormatPcm);
    Put16(out, channels);
    Put32(out, static_cast<std::uint32_t>(sound.sampleRate));
    Put32(out, static_cast<std::uint32_t>(sound.sampleRate) * channels * 2);
    Put16(out, static_cast<std::uint16_t>(channels * 2));
    Put16(out, 16);
    out += "data";
    Put32(out, dataBytes);
    for (std::int16_t s : sound.samples) Put16(out, static_cast<std::uint16_t>(s));

    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    if (stream) stream.write(out.data(), static_cast<std::streamsize>(out.size()));
    // Closed before the check, because closing flushes the buffer and a write error may only show
    // then.
    stream.close();
    if (!stream) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace Engine
