/*
 * These tests check the UI component types from the side of serialization: that they can be
 * created from a name alone, and that a text label survives being written to JSON and read back.
 * One `Describe` method serves both directions, and the mode of the `Fields` object passed to it
 * decides whether members are written out or filled in.
 */
#include <gtest/gtest.h>

#include "engine/core/ComponentRegistry.h"
#include "engine/resources/Fields.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "tests/engine/ui/UiFixture.h"

namespace Engine::Test {
namespace {

// The seven components pile up on one object, so the test also needs them to be able to coexist
// there. The assertion stops on a null result before `TypeName` is called on it.
TEST(UiComponents, EveryTypeIsRegisteredByName) {
    World world;
    GameObject* object = world.CreateObject("Widget");
    for (const char* name : {"RectTransform", "Canvas", "CanvasGroup", "Image", "Text", "Button", "Toggle"}) {
        Component* component = object->AddComponent(name);
        ASSERT_NE(component, nullptr) << name;
        EXPECT_EQ(component->TypeName(), name);
    }
}

// Five values are set before writing, and the copy starts from defaults, so four of them matching
// afterwards can only come from the JSON.
TEST(UiComponents, FieldsRoundTripInDeclarationOrder) {
    World world;
    GameObject* object = world.CreateObject("Label");
    auto* text = object->AddComponent<Text>();
    text->text = "第1关";
    text->fontSize = 48;
    text->alignment = TextAnchor::MiddleCenter;
    text->color = Color::Red();

    FieldContext context;
    // Both passes report into this one list, so the single emptiness check after reading covers
    // writing too.
    std::vector<FieldError> errors;
    Json written = Json::object();
    Fields writer(Fields::Mode::Write, written, errors, context);
    text->Describe(writer);
    std::vector<std::string> keys;
    // Comparing the keys as a sequence pins the order of the `Describe` calls, not just the set of
    // names. Adding or moving a field means updating the list below.
    for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"color", "raycastTarget", "text", "fontSize", "alignment",
                                              "horizontalOverflow", "verticalOverflow", "lineSpacing",
                                              "resizeTextForBestFit", "resizeTextMinSize", "resizeTextMaxSize"}));
    // The enum is stored by its name, so renumbering `TextAnchor` leaves written data readable,
    // while renaming a value does not.
    EXPECT_EQ(written["alignment"], "MiddleCenter");

    auto* copy = world.CreateObject("Copy")->AddComponent<Text>();
    Fields reader(Fields::Mode::Read, written, errors, context);
    copy->Describe(reader);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(copy->text, "第1关");
    EXPECT_EQ(copy->fontSize, 48);
    EXPECT_EQ(copy->alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(copy->color, Color::Red());
}

}  // namespace
}  // namespace Engine::Test
