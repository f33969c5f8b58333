// The in-memory side of the store, the same on every platform; the files beside it keep the
// entries on disk (SQLite) or in the browser's storage.
#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/KeyValueStore.h"

namespace Engine {

KeyValueStore& KeyValueStore::Shared() {
    static KeyValueStore& store = []() -> KeyValueStore& {
        // The destructor may log: build the log's state first so that it is destroyed after us.
        Log::Unsubscribe(0);
        static KeyValueStore shared(DataFolder::Path());
        return shared;
    }();
    return store;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto found = entries.find(key);
    return found != entries.end() ? found->second : std::string(defaultValue);
}

void KeyValueStore::SetString(std::string_view key, std::string_view value) {
    auto found = entries.find(key);
    if (found != entries.end()) found->second.assign(value);
    else entries.emplace(std::string(key), std::string(value));
    changedKeys.emplace(key);
}

bool KeyValueStore::HasKey(std::string_view key) const { return entries.find(key) != entries.end(); }

void KeyValueStore::DeleteKey(std::string_view key) {
    auto found = entries.find(key);
    if (found == entries.end()) return;
    entries.erase(found);
    changedKeys.emplace(key);
}

void KeyValueStore::DeleteAll() {
    entries.clear();
    changedKeys.clear();
    deleteAllPending = true;
}

}  // namespace Engine
