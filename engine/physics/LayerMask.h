#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Engine {

/// A set of layers as the physics stores it: bit n = layer n; -1 is every layer, 0 none.
using LayerMaskBits = int;
inline constexpr LayerMaskBits kAllLayers = -1;
inline constexpr int kLayerCount = 32;

/// A set of layers. Built from layer numbers with `Of`, or from the bits the physics uses (which
/// convert implicitly, so an old numeric mask still fits); `Contains` is false for a number outside
/// 0..31 rather than shifting by it. The name lookups use the project's layer table (the settings
/// installed with `PhysicsWorld::SetProjectSettings`).
class LayerMask {
public:
    constexpr LayerMask() = default;
    constexpr LayerMask(LayerMaskBits bits) : value(bits) {}

    /// The mask of the given layers; a number outside 0..31 adds nothing.
    template <class... Layers>
    static constexpr LayerMask Of(Layers... layers) {
        LayerMask mask;
        ((mask.value |= Bit(static_cast<int>(layers))), ...);
        return mask;
    }
    static constexpr LayerMask Everything() { return LayerMask(kAllLayers); }
    static constexpr LayerMask Nothing() { return LayerMask(0); }

    constexpr LayerMaskBits bits() const { return value; }
    constexpr bool Contains(int layer) const { return (value & Bit(layer)) != 0; }
    constexpr bool IsEmpty() const { return value == 0; }

    friend constexpr LayerMask operator|(LayerMask a, LayerMask b) { return LayerMask(a.value | b.value); }
    friend constexpr LayerMask operator&(LayerMask a, LayerMask b) { return LayerMask(a.value & b.value); }
    friend constexpr LayerMask operator~(LayerMask a) { return LayerMask(~a.value); }
    friend constexpr bool operator==(LayerMask a, LayerMask b) { return a.value == b.value; }
    constexpr LayerMask& operator|=(LayerMask other) { return value |= other.value, *this; }
    constexpr LayerMask& operator&=(LayerMask other) { return value &= other.value, *this; }

    /// Layer number of a name in the project's table, -1 when the name is not defined.
    static int NameToLayer(std::string_view name);
    /// Name of a layer in the project's table, "" when it has none.
    static std::string LayerToName(int layer);
    /// Bits of the named layers; unknown names add nothing.
    static LayerMaskBits GetMask(std::initializer_list<std::string_view> names);

private:
    static constexpr LayerMaskBits Bit(int layer) {
        return layer >= 0 && layer < kLayerCount ? static_cast<LayerMaskBits>(std::uint32_t{1} << layer) : 0;
    }

    LayerMaskBits value = 0;
};

/// A field holding one layer, read as a number 0..31 or a name from the project's layer table.
/// Converts to and from `int`, so code reads it as the layer number it is.
struct LayerField {
    int index = 0;
    constexpr LayerField(int layer = 0) : index(layer) {}
    constexpr operator int() const { return index; }
};

}  // namespace Engine
