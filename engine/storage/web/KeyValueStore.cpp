#include "engine/storage/KeyValueStore.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"

namespace Engine {

namespace {

// Keys and values are byte strings; each byte is kept as one character of a JavaScript string
// (codes 0-255), so whatever the native store holds comes back byte for byte.
// clang-format off
EM_JS(int, brakefin_storage_available, (), {
    try {
        var probe = "brakefin:probe";
        localStorage.setItem(probe, probe);
        localStorage.removeItem(probe);
        return 1;
    } catch (e) {
        return 0;
    }
});

/// Every entry under the prefix, packed as [key length, key, value length, value]... with
/// 32-bit lengths; the size goes to *size. Null when there is none.
EM_JS(std::uint8_t*, brakefin_storage_load, (const char* prefixData, int prefixSize, int* size), {
    var bytes = function(p, n) { var s = ""; for (var i = 0; i < n; ++i) s += String.fromCharCode(HEAPU8[p + i]); return s; };
    var prefix = bytes(prefixData, prefixSize);
    var found = [];
    var total = 0;
    for (var i = 0; i < localStorage.length; ++i) {
        var key = localStorage.key(i);
        if (key === null || !key.startsWith(prefix)) continue;
        var value = localStorage.getItem(key);
        if (value === null) continue;
        key = key.substring(prefix.length);
        found.push(key, value);
        total += 8 + key.length + value.length;
    }
    HEAP32[size >> 2] = total;
    if (total === 0) return 0;
    var out = _malloc(total);
    var at = out;
    found.forEach(function(text) {
        // Lengths sit at any byte offset, so they go in byte by byte (little-endian, as wasm reads them).
        for (var b = 0; b < 4; ++b) HEAPU8[at + b] = (text.length >>> (8 * b)) & 255;
        at += 4;
        for (var i = 0; i < text.length; ++i) HEAPU8[at + i] = text.charCodeAt(i) & 255;
        at += text.length;
    });
    return out;
});

EM_JS(int, brakefin_storage_set, (const char* keyData, int keySize, const char* valueData, int valueSize), {
    var bytes = function(p, n) { var s = ""; for (var i = 0; i < n; ++i) s += String.fromCharCode(HEAPU8[p + i]); return s; };
    try {
        localStorage.setItem(bytes(keyData, keySize), bytes(valueData, valueSize));
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, brakefin_storage_remove, (const char* keyData, int keySize, int wholePrefix), {
    var bytes = function(p, n) { var s = ""; for (var i = 0; i < n; ++i) s += String.fromCharCode(HEAPU8[p + i]); return s; };
    var key = bytes(keyData, keySize);
    try {
        if (!wholePrefix) {
            localStorage.removeItem(key);
            return 1;
        }
        var doomed = [];
        for (var i = 0; i < localStorage.length; ++i) {
            var name = localStorage.key(i);
            if (name !== null && name.startsWith(key)) doomed.push(name);
        }
        doomed.forEach(function(name) { localStorage.removeItem(name); });
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

int Size(std::string_view text) { return static_cast<int>(text.size()); }

/// The storage name of the store's entries: its file's path, so that two data folders keep apart.
std::string Prefix(const std::filesystem::path& file) { return file.string() + "/"; }

}  // namespace

KeyValueStore::KeyValueStore(const std::filesystem::path& folder) : filePath(folder / fileName) {
    if (!brakefin_storage_available()) {
        ReportOpenFailure("the browser gives this page no local storage");
        return;
    }
    const std::string prefix = Prefix(filePath);
    int size = 0;
    std::uint8_t* packed = brakefin_storage_load(prefix.data(), Size(prefix), &size);
    const std::size_t total = packed ? static_cast<std::size_t>(size) : 0;
    std::size_t at = 0;
    // Reads one length-prefixed text; false at the end or where a length runs past the buffer.
    auto take = [&](std::string& text) {
        std::uint32_t length = 0;
        if (total - at < sizeof length) return false;
        std::memcpy(&length, packed + at, sizeof length);
        if (total - at - sizeof length < length) return false;
        text.assign(reinterpret_cast<const char*>(packed + at + sizeof length), length);
        at += sizeof length + length;
        return true;
    };
    std::string key, value;
    while (take(key) && take(value)) entries.insert_or_assign(key, value);
    std::free(packed);
    persistent = true;
}

KeyValueStore::~KeyValueStore() { Save(); }

bool KeyValueStore::IsPersistent() const { return persistent; }

void KeyValueStore::ReportOpenFailure(const std::string& reason) {
    Log::Error("[KeyValueStore] Cannot use the browser storage for \"" + filePath.string() + "\": " + reason +
               ". Settings are kept in memory for this run and will not be saved.");
}

bool KeyValueStore::Save() {
    if (!persistent) return false;
    if (!deleteAllPending && changedKeys.empty()) return true;
    const std::string prefix = Prefix(filePath);
    bool ok = !deleteAllPending || brakefin_storage_remove(prefix.data(), Size(prefix), 1);
    if (ok) deleteAllPending = false;
    while (ok && !changedKeys.empty()) {
        const std::string name = prefix + *changedKeys.begin();
        auto found = entries.find(*changedKeys.begin());
        ok = found != entries.end()
                 ? brakefin_storage_set(name.data(), Size(name), found->second.data(), Size(found->second))
                 : brakefin_storage_remove(name.data(), Size(name), 0);
        if (ok) changedKeys.erase(changedKeys.begin());
    }
    if (!ok) {
        if (!saveFailureReported)
            Log::Error("[KeyValueStore] Cannot save to the browser storage for \"" + filePath.string() +
                       "\": it is full or refused the write. The changes are kept and saved again with the next save.");
        saveFailureReported = true;
        return false;
    }
    saveFailureReported = false;
    return true;
}

}  // namespace Engine
