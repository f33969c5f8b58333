/*
 * Damages copies of the shipped content in repeatable ways and checks that the validator reports
 * problems instead of throwing. The mutator either spoils the raw bytes or parses the file, lists
 * the values in it, changes one of them and writes the document out again. Values that the JSON
 * type cannot hold go in as a placeholder, which is swapped for raw text after the dump. The test
 * writes each result to a temporary resource folder, validates it and deletes it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Resources.h"
#include "engine/resources/TempResources.h"
#include "tools/validate/ContentCheck.h"

namespace {

namespace fs = std::filesystem;
using Engine::Json;

/// Stands in for a value in the dumped document; replaced by raw JSON text that a document
/// cannot hold (1e999, NaN) or would be costly to build first (deep nesting).
constexpr const char* kPlaceholder = "\x01hostile\x01";

// Raw JSON text, spliced in without quotes. 1e39 fits a double but not a float, 1e999 fits
// neither, and 4294967296 and -2147483649 lie just outside the 32-bit ranges. NaN and Infinity are
// not JSON at all, and the last entries have the wrong type or length.
const char* const kHostileNumbers[] = {
    "1e999", "-1e999", "1e39", "-3.5e38", "1e308", "-1e308", "NaN", "Infinity", "-0", "1e-400",
    "4294967296", "-2147483649", "18446744073709551616", "-9223372036854775809", "2147483647", "-1", "0",
    "-2147483648", "0.5", "\"12\"", "null", "true", "[]", "{}", "[1e999, 0, 0]", "[0, 0]", "[NaN, 0, 0, 1]",
};

const char* const kHostileStrings[] = {
    "", "../../../etc/passwd", "/etc/passwd", "a\\\\b", "Levels//Level1", "./Levels/Level1", "Nope/Missing",
    "Scenes/Game", "Levels/Level1", "Templates/Enemies/VoxelEnemy", "LevelTables/LevelTable_A", "Sounds/NoSuch",
    "#GGGGGG", "\\u0000", "NoSuchMember", "Templates/Obstacles/Crate", "\\ud800",
};

const char* const kHostileTypes[] = {"NoSuchComponent", "Transform", "Main", "Level", "Rigidbody", "Template",
                                     "LevelTable", "", "GameObject"};

const char* const kHostileIds[] = {"\"nope\"", "12345", "null", "[]", "{\"ref\": \"x\"}", "1e999", "-0", "true"};

/// One value of the document and the key it sits under ("" in arrays).
struct Site {
    // Points into the document, so adding to or erasing from the container that holds the value
    // can leave it dangling. A mutation therefore changes the structure only as its last step.
    Json* value;
    std::string key;
};

// Walks the tree with its own stack instead of recursion. The root is always listed, so the result
// is never empty.
std::vector<Site> Sites(Json& document) {
    std::vector<Site> sites;
    std::vector<Site> pending{{&document, ""}};
    while (!pending.empty()) {
        // Copied, because pop_back destroys the element and the pushes below may move the rest.
        Site site = pending.back();
        pending.pop_back();
        sites.push_back(site);
        if (site.value->is_object())
            for (auto it = site.value->begin(); it != site.value->end(); ++it) pending.push_back({&*it, it.key()});
        else if (site.value->is_array())
            for (Json& item : *site.value) pending.push_back({&item, ""});
    }
    return sites;
}

// Nested(2, "[", "0", "]") gives "[[0]]".
std::string Nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

/// Makes hostile variants of shipped content files, the same ones for the same seed.
class Mutator {
public:
    explicit Mutator(unsigned seed) : random(seed) {}

    // Has to match the cases in Mutate. A new kind needs both a higher count and its own case, or
    // it ends up in DropKey.
    static constexpr int kinds = 9;

    std::string Mutate(const std::string& original, int kind) {
        // Keeps between 0 and size - 1 bytes, so at least one byte goes from a file that is not
        // empty.
        if (kind == 0) return original.substr(0, Pick(original.size()));
        if (kind == 1) return FlipBytes(original);
        Json document = Json::parse(original);
        std::vector<Site> sites = Sites(document);
        std::string raw;
        switch (kind) {
            case 2: raw = Replace(sites, [](const Site& s) { return s.value->is_number(); }, kHostileNumbers); break;
            case 3: raw = Replace(sites, [](const Site& s) { return s.value->is_string(); }, kHostileStrings, true); break;
            case 4: raw = Deepen(sites); break;
            case 5: raw = Retype(sites); break;
            case 6: raw = Rereference(sites); break;
            case 7: Multiply(sites); break;
            default: DropKey(sites); break;
        }
        std::string text = document.dump(1);
        // The dump escapes the placeholder's control characters, so the search uses its dumped
        // form, quotes included. Replacing the quotes as well turns "x": "placeholder" into "x":
        // 1e999. Kinds 7 and 8 set no placeholder, and their text stays as dumped.
        if (auto at = text.find(Json(kPlaceholder).dump()); at != std::string::npos)
            text.replace(at, Json(kPlaceholder).dump().size(), raw);
        return text;
    }

private:
    std::size_t Pick(std::size_t count) { return count == 0 ? 0 : random() % count; }
    template <class T, std::size_t N>
    const T& PickFrom(const T (&items)[N]) { return items[Pick(N)]; }

    template <class Match>
    Site* Find(std::vector<Site>& sites, Match match) {
        // With no match, a random value of any sort is returned. Callers have to check what they
        // got before relying on it.
        std::vector<Site*> found;
        for (Site& site : sites)
            if (match(site)) found.push_back(&site);
        return found.empty() ? &sites[Pick(sites.size())] : found[Pick(found.size())];
    }

    std::string FlipBytes(std::string text) {
        // Makes one to eight flips. Two can hit the same bit and cancel out, so the text may come
        // back unchanged.
        for (int flips = 1 + static_cast<int>(Pick(8)); flips > 0 && !text.empty(); --flips)
            text[Pick(text.size())] ^= static_cast<char>(1 << Pick(8));
        return text;
    }

    template <class Match, std::size_t N>
    std::string Replace(std::vector<Site>& sites, Match match, const char* const (&values)[N], bool quote = false) {
        *Find(sites, match)->value = kPlaceholder;
        std::string value = PickFrom(values);
        // The length is tested first, so Pick draws a number only for short values. Reordering the
        // conditions would change the mutations that follow for the same seed.
        if (quote && value.size() < 3 && Pick(4) == 0) value = std::string(2000, 'x');
        return quote ? "\"" + value + "\"" : value;
    }

    std::string Deepen(std::vector<Site>& sites) {
        static const int depths[] = {30, 70, 1000, 100000};
        const int depth = PickFrom(depths);
        Site* site = Find(sites, [](const Site& s) { return s.key == "children"; });
        *site->value = kPlaceholder;
        // The key is the site's own copy and outlives the overwritten value. Depth 1 gives
        // [{"children": [{}]}]; a value found by the fallback gets plain nested arrays.
        if (site->key == "children") return "[" + Nested(depth, "{\"children\": [", "{}", "]}") + "]";
        return Nested(depth, "[", "0", "]");
    }

    std::string Retype(std::vector<Site>& sites) {
        *Find(sites, [](const Site& s) { return s.key == "type" || s.key == "$type"; })->value = kPlaceholder;
        return Json(PickFrom(kHostileTypes)).dump();
    }

    std::string Rereference(std::vector<Site>& sites) {
        Site* site = Find(sites, [](const Site& s) { return s.key == "ref" || s.key == "path" || s.key == "template"; });
        *site->value = kPlaceholder;
        // The ids are raw JSON already and go in as they are, wrong types included. Paths and
        // templates become quoted strings.
        return site->key == "ref" ? PickFrom(kHostileIds) : Json(PickFrom(kHostileStrings)).dump();
    }

    void Multiply(std::vector<Site>& sites) {
        Site* site = Find(sites, [](const Site& s) { return s.value->is_array() && !s.value->empty(); });
        if (!site->value->is_array() || site->value->empty()) return;
        static const int counts[] = {50, 2500, 25000};
        // A copy, since push_back may move the array's elements while it grows. Three items and a
        // count of 50 end up as 53.
        Json item = (*site->value)[Pick(site->value->size())];
        for (int i = PickFrom(counts); i > 0; --i) site->value->push_back(item);
    }

    void DropKey(std::vector<Site>& sites) {
        Site* site = Find(sites, [](const Site& s) { return s.value->is_object() && !s.value->empty(); });
        if (!site->value->is_object() || site->value->empty()) return;
        auto it = site->value->begin();
        std::advance(it, static_cast<long>(Pick(site->value->size())));
        site->value->erase(it);
    }

    std::mt19937 random;
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives empty text.
std::string ReadText(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

/// Shipped levels, scenes, templates and tables, as content paths below the resource root.
std::vector<std::string> Corpus(const fs::path& root) {
    std::vector<std::string> files;
    for (const char* folder : {"Levels", "Scenes", "Templates", "LevelTables"})
        for (const auto& entry : fs::recursive_directory_iterator(root / folder))
            if (entry.is_regular_file() && entry.path().extension() == ".json")
                files.push_back(fs::relative(entry.path(), root).generic_string());
    // Directory iteration has no fixed order. Sorting makes an index mean the same file on each
    // run, which the repeatable mutations depend on.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ContentFuzz, MutatedShippedContentIsRefusedWithMessagesNamingTheFileAndNeverCrashes) {
    Engine::Testing::TempResources files;
    Engine::Testing::LoggedErrors logged;  // components' own complaints stay out of the output
    fs::copy(BRAKEFIN_RESOURCE_DIR, files.root, fs::copy_options::recursive);
    ASSERT_TRUE(Engine::PhysicsWorld::LoadProjectSettings()) << "the layer table names the content's layers";
    Engine::World world;
    const std::vector<std::string> corpus = Corpus(files.root);
    // Also guards the remainder below, which would divide by zero on an empty corpus.
    ASSERT_GT(corpus.size(), 20u);
    std::vector<std::string> originals;
    for (const std::string& file : corpus) originals.push_back(ReadText(files.root / file));

    // Under the sanitizers every load costs several times as much; the mutations are the same,
    // only fewer.
#if defined(__SANITIZE_ADDRESS__)
    const int mutations = 400;
#else
    const int mutations = 2000;
#endif
    // One random sequence runs through the whole loop, so a mutation depends on the draws before
    // it. To reproduce number 500, run the loop from 0 rather than starting there.
    Mutator mutator(19);
    int refused = 0;
    for (int i = 0; i < mutations; ++i) {
        // The kind changes at each step and the file jumps after each round of nine. With 27
        // files, plain i % 27 would give a file the same kind every time; the extra term breaks
        // that tie. For 100 files, i = 9 picks (7919 + 9) % 100 = 28.
        const std::size_t pick = static_cast<std::size_t>(i / Mutator::kinds * 7919 + i) % corpus.size();
        const std::string text = mutator.Mutate(originals[pick], i % Mutator::kinds);
        // The number makes the path unique, so a resource cached for an earlier mutation cannot
        // answer for this one.
        const std::string relative = "Fuzz/" + std::to_string(i) + "/" + corpus[pick];
        files.Write(relative, text);
        std::vector<std::string> problems;
        EXPECT_NO_THROW(problems = Validate::CheckFile(files.root, files.root / relative)) << relative;
        if (!problems.empty()) ++refused;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the message begins with the path.
        for (const std::string& problem : problems)
            EXPECT_EQ(problem.rfind(relative + ": ", 0), 0u) << "mutation " << i << " (kind " << i % Mutator::kinds
                                                              << "): " << problem.substr(0, 300);
        fs::remove_all(files.root / "Fuzz" / std::to_string(i));
        // Each mutation is a new resource; start the cache afresh now and then so it stays small.
        if (i % 250 == 249) Engine::Resources::SetRoot(files.root);
    }
    std::printf("content fuzz: %d mutations tried, %d refused\n", mutations, refused);
    // Of 2000 mutations, 1001 to 1999 must be refused. The lower bound catches a validator that
    // accepts nearly anything, the upper one a setup in which nothing loads.
    EXPECT_GT(refused, mutations / 2) << "most mutations break the file";
    EXPECT_LT(refused, mutations) << "some mutations leave a loadable file";
}

}  // namespace
