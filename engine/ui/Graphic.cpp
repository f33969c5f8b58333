/*
 * Looks up a drawable's rectangle and root canvas from its object, bundles its texture, material
 * and alpha flag into a batch key, and picks graphics out of arbitrary components.
 */
#include "engine/ui/Graphic.h"

#include <typeinfo>

#include "engine/resources/Fields.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

Canvas* Graphic::canvas() const {
    Canvas* found = gameObject()->GetComponentInParent<Canvas>(true);
    return found ? found->rootCanvas() : nullptr;
}

UiMeshBuilder::BatchKey Graphic::Batch() const { return {mainTexture(), material.get(), alphaTexture()}; }

Graphic* AsGraphic(Component* component) {
    // `component` must not be null: typeid on a dereferenced null pointer throws std::bad_typeid.
    const std::type_info& type = typeid(*component);
    if (type == typeid(Transform) || type == typeid(RectTransform)) return nullptr;
    return dynamic_cast<Graphic*>(component);
}

void Graphic::Describe(Fields& f) { f("color", color)("raycastTarget", raycastTarget); }

}  // namespace Engine
