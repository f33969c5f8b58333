// The browser build ships its sounds as Ogg Vorbis. While the page loads, each one is decoded by
// the browser's own decoder (Web Audio's decodeAudioData) into interleaved 16-bit PCM, kept by
// file name for the clip loader (engine/audio/web/SoundFile.cpp). Clips are also loaded
// synchronously (templates name them), so the decode happens before the game starts: the file
// packager holds main() back until every sound is decoded or has failed. A failure keeps its
// reason and the stream's shape, so the loader can name the file and play the clip silent.
(function() {
    var tally = { started: 0, decoded: 0, failed: 0 };
    var kMaxDroppedFrames = 2048;  // one long Vorbis block
    Module.noAudioDecoding = true;  // emscripten's own plugin makes <audio> elements the game never plays
    Module.noImageDecoding = true;  // textures are read by the engine, not by the browser
    Module.decodedSounds = {};
    Module.preloadPlugins = Module.preloadPlugins || [];
    Module.preloadPlugins.push({ canHandle: function(name) { return /\.ogg$/i.test(name); }, handle: decode });

    function decode(bytes, name, onload) {
        tally.started += 1;
        var info = vorbisInfo(bytes);
        var finish = function(entry) {
            Module.decodedSounds[name] = entry;
            if (entry.pcm) tally.decoded += 1; else tally.failed += 1;
            // The packager hands over every file of the package before any decode ends, so the
            // last decode to end is the last sound.
            if (tally.decoded + tally.failed === tally.started) {
                var print = Module.print || console.log;
                print("sounds: " + tally.decoded + " decoded by the browser, " + tally.failed + " failed");
            }
            onload(bytes);  // the file stays, so the loader finds it
        };
        var fail = function(reason, noDecoder) {
            Promise.resolve().then(function() {
                finish({ error: reason, noDecoder: !!noDecoder, pcm: null, channels: info ? info.channels : 0,
                         rate: info ? info.rate : 0, frames: info ? info.frames : 0 });
            });
        };
        var Context = typeof OfflineAudioContext !== "undefined" ? OfflineAudioContext
                    : typeof webkitOfflineAudioContext !== "undefined" ? webkitOfflineAudioContext : null;
        if (!Context) return fail("this JavaScript host has no audio decoder (Web Audio)", true);
        if (!info) return fail("not an Ogg Vorbis stream");
        var context;
        try {
            // Decoding resamples to the context's rate, so the context runs at the file's own.
            context = new Context(1, 1, info.rate);
        } catch (e) {
            return fail("no audio context at " + info.rate + " Hz: " + e);
        }
        var failed = function(e) { fail("the browser could not decode it: " + (e && e.message ? e.message : e)); };
        var decoded = function(audio) {
            var channels = audio.numberOfChannels;
            if (channels < 1 || channels > 2)
                return fail("the browser decoded " + channels + " channels (mono or stereo only)");
            // Chromium drops up to a short block (256 frames here) at the end of some streams; the
            // stream's own length is restored with silence, which is what those tails hold, so a
            // clip lasts as long as its wave did and a loop keeps its period.
            var missing = info.frames - audio.length;
            var frames = missing > 0 && missing <= kMaxDroppedFrames ? info.frames : audio.length;
            if (frames === 0) return fail("the browser decoded no samples");
            var pcm = new Int16Array(frames * channels);
            for (var c = 0; c < channels; ++c) {
                var data = audio.getChannelData(c);
                for (var i = 0; i < audio.length; ++i) {
                    var v = Math.round(data[i] * 32768);
                    pcm[i * channels + c] = v > 32767 ? 32767 : v < -32768 ? -32768 : v;
                }
            }
            finish({ channels: channels, rate: audio.sampleRate, frames: frames, pcm: pcm });
        };
        try {
            // decodeAudioData detaches the buffer it is given; the file keeps its own bytes.
            context.decodeAudioData(bytes.slice().buffer, decoded, failed);
        } catch (e) {
            failed(e);
        }
    }

    // Channels and rate from the identification header that opens an Ogg Vorbis stream, frames
    // from the granule position of its last page; null for anything else.
    function vorbisInfo(bytes) {
        var word = function(at) {
            return (bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24) >>> 0;
        };
        var isPage = function(at) {  // "OggS"
            return bytes[at] === 0x4f && bytes[at + 1] === 0x67 && bytes[at + 2] === 0x67 && bytes[at + 3] === 0x53;
        };
        if (bytes.length < 28 || !isPage(0)) return null;
        var packet = 27 + bytes[26];  // past the page header and its segment table
        if (bytes.length < packet + 16 || bytes[packet] !== 1) return null;
        if (String.fromCharCode.apply(null, bytes.subarray(packet + 1, packet + 7)) !== "vorbis") return null;
        var last = bytes.length - 27;
        while (last > 0 && !isPage(last)) --last;
        var frames = last > 0 && word(last + 10) === 0 ? word(last + 6) : 0;
        return { channels: bytes[packet + 11], rate: word(packet + 12), frames: frames };
    }
})();
