// showcase [--resources DIR] SHOT OUTPUT.png
// showcase [--resources DIR] [--size WxH] [--seed N] [--settle SECONDS] [--camera X,Y,Z]
//          [--look X,Y,Z] --place PATH@X,Y,Z[,YAW] [--place ...] OUTPUT.png
// showcase [--resources DIR] [--size WxH] --game LEVEL_INDEX[,CAMERA_BOW_MODE[,PULL[,AIM]]] [--after SECONDS]
//          [--zoom FACTOR] OUTPUT.png
//
// Renders one picture offscreen and writes it as PNG: either one of the named scenes (see
// `Shots()`, the pictures in docs/), or the templates given with --place standing on a lit
// ground, simulated for --settle seconds and seen from --camera towards --look, or the game
// scene at a level of the shipped table with the bow drawn to PULL (0: not touched) and, with
// --after, released and seen SECONDS later; --zoom narrows the game camera's view for the
// picture alone, to frame a distant enemy closer.
// Exit status 0 on success, 1 when the scene or the writing fails, 2 on bad usage.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/showcase/GameShots.h"
#include "tools/showcase/Shots.h"
#include "tools/showcase/Stage.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: showcase [--resources DIR] SHOT OUTPUT.png\n"
                 "       showcase [--resources DIR] [--size WxH] [--seed N] [--settle SECONDS] [--camera X,Y,Z]\n"
                 "                [--look X,Y,Z] --place PATH@X,Y,Z[,YAW] [--place ...] OUTPUT.png\n"
                 "       showcase [--resources DIR] [--size WxH] --game LEVEL_INDEX[,CAMERA_BOW_MODE[,PULL[,AIM]]] [--after SECONDS]\n"
                 "                [--zoom FACTOR] OUTPUT.png\n"
                 "shots:\n");
    for (const Showcase::Shot& shot : Showcase::Shots())
        std::fprintf(stderr, "  %-10s %s (%d x %d)\n", shot.name, shot.description, shot.width, shot.height);
    return 2;
}

/// Numbers separated by `separator`; false unless there are `min` to `max` of them.
bool ParseNumbers(const std::string& text, char separator, std::size_t min, std::size_t max, std::vector<float>& out) {
    out.clear();
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) {
        try {
            std::size_t used = 0;
            out.push_back(std::stof(part, &used));
            if (used != part.size()) return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    return out.size() >= min && out.size() <= max;
}

bool ParseVector(const std::string& text, glm::vec3& out) {
    std::vector<float> v;
    if (!ParseNumbers(text, ',', 3, 3, v)) return false;
    out = {v[0], v[1], v[2]};
    return true;
}

bool ParsePlacement(const std::string& text, Showcase::Arrangement::Placement& out) {
    const auto at = text.rfind('@');
    std::vector<float> v;
    if (at == std::string::npos || at == 0 || !ParseNumbers(text.substr(at + 1), ',', 3, 4, v)) return false;
    out.path = text.substr(0, at);
    out.position = {v[0], v[1], v[2]};
    out.yaw = v.size() > 3 ? v[3] : 0.0f;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path resources = fs::path(argv[0]).parent_path().parent_path().parent_path() / "resources";
    std::vector<std::string> positional;
    Showcase::Arrangement arrangement;
    std::optional<Showcase::GameView> game;
    int width = 960, height = 540;
    unsigned seed = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        std::vector<float> numbers;
        if (argument == "--resources" && hasValue) {
            resources = argv[++i];
        } else if (argument == "--place" && hasValue) {
            Showcase::Arrangement::Placement placement;
            if (!ParsePlacement(argv[++i], placement)) return Usage();
            arrangement.placements.push_back(placement);
        } else if (argument == "--game" && hasValue) {
            if (!ParseNumbers(argv[++i], ',', 1, 4, numbers) || numbers[0] < 0.0f) return Usage();
            game.emplace();
            game->levelIndex = static_cast<int>(numbers[0]);
            if (numbers.size() > 1) game->cameraBowMode = static_cast<int>(numbers[1]);
            if (numbers.size() > 2) game->pull = numbers[2];
            if (numbers.size() > 3) game->aim = numbers[3];
            game->drawn = game->pull > 0.0f;
        } else if (argument == "--after" && hasValue) {
            if (!game || !ParseNumbers(argv[++i], ',', 1, 1, numbers) || numbers[0] < 0.0f) return Usage();
            game->afterRelease = numbers[0];
        } else if (argument == "--zoom" && hasValue) {
            if (!game || !ParseNumbers(argv[++i], ',', 1, 1, numbers) || !(numbers[0] >= 1.0f && numbers[0] <= 20.0f))
                return Usage();
            game->zoom = numbers[0];
        } else if (argument == "--camera" && hasValue) {
            if (!ParseVector(argv[++i], arrangement.camera)) return Usage();
        } else if (argument == "--look" && hasValue) {
            if (!ParseVector(argv[++i], arrangement.lookAt)) return Usage();
        } else if (argument == "--settle" && hasValue) {
            if (!ParseNumbers(argv[++i], ',', 1, 1, numbers) || numbers[0] < 0.0f) return Usage();
            arrangement.settleSeconds = numbers[0];
        } else if (argument == "--size" && hasValue) {
            if (!ParseNumbers(argv[++i], 'x', 2, 2, numbers) || numbers[0] < 1.0f || numbers[1] < 1.0f) return Usage();
            width = static_cast<int>(numbers[0]);
            height = static_cast<int>(numbers[1]);
        } else if (argument == "--seed" && hasValue) {
            if (!ParseNumbers(argv[++i], ',', 1, 1, numbers) || numbers[0] < 0.0f) return Usage();
            seed = static_cast<unsigned>(numbers[0]);
        } else if (argument.empty() || argument[0] == '-') {
            return Usage();
        } else {
            positional.push_back(argument);
        }
    }
    const bool arranged = !arrangement.placements.empty() || game;
    if (positional.size() != (arranged ? 1u : 2u)) return Usage();
    const Showcase::Shot* shot = arranged ? nullptr : Showcase::FindShot(positional[0]);
    if (!arranged && !shot) return Usage();
    const std::string& output = positional.back();
    const char* name = shot ? shot->name : "arrangement";

    std::string error;
    Showcase::Stage stage;
    if (!stage.Start(resources, shot ? shot->width : width, shot ? shot->height : height, shot ? shot->seed : seed, error)) {
        std::fprintf(stderr, "showcase: %s\n", error.c_str());
        return 1;
    }
    const bool built = shot   ? shot->stage(stage, error)
                       : game ? Showcase::PlayGame(stage, *game, error)
                              : Showcase::Arrange(stage, arrangement, error);
    if (!built || !stage.Capture(output, error)) {
        std::fprintf(stderr, "showcase: %s: %s\n", name, error.c_str());
        return 1;
    }
    return 0;
}
