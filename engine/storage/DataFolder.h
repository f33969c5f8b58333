#pragma once

#include <filesystem>
#include <string>

namespace Engine {

/// The folder that holds the settings store and the logs of this install. By default the user's
/// data folder for the game (`$XDG_DATA_HOME/brakefin`, else `$HOME/.local/share/brakefin`);
/// `Set` overrides it (the app's `--data-dir`). Set it at start-up, before anything opens a file
/// in it: stores already open stay where they are.
class DataFolder {
public:
    static constexpr const char* gameFolderName = "brakefin";

    /// Overrides the folder; a relative path is taken from the current directory now. An empty
    /// path goes back to the default.
    static void Set(const std::filesystem::path& path);

    /// The folder in use, created on demand. A folder that cannot be created is logged as an
    /// error (once per folder) and still returned, so that opening files in it reports too.
    static std::filesystem::path Path();

    /// The folder in use, without touching the disk.
    static std::filesystem::path Location();

    /// The user's data folder for the game from the environment, ignoring any override.
    static std::filesystem::path Default();

    /// Creates `folder` and its parents when missing. False with `reason` filled when it cannot
    /// be created or exists as something other than a folder.
    static bool EnsureExists(const std::filesystem::path& folder, std::string& reason);
};

}  // namespace Engine
