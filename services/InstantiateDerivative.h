#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace Norvik {

/// The classes of the application that derive from `T`, in registration order. C++ cannot list
/// a type's subclasses, so each one announces itself with `NORVIK_DERIVATIVE(Base, Derived)`.
template <class T>
class Derivatives {
public:
    using Factory = std::function<std::shared_ptr<T>()>;

    static bool Register(Factory factory) {
        List().push_back(std::move(factory));
        return true;
    }
    static const std::vector<Factory>& All() { return List(); }

private:
    static std::vector<Factory>& List() {
        static std::vector<Factory> factories;
        return factories;
    }
};

/// An instance of the first registered class derived from `T`; without one, the error
/// `typeName` + " の派生クラスが見当たりません。" and a plain `T`.
template <class T>
std::shared_ptr<T> InstantiateDerivative(const std::string& typeName) {
    for (const auto& factory : Derivatives<T>::All())
        if (auto instance = factory()) return instance;
    Engine::Log::Error(typeName + " の派生クラスが見当たりません。");
    return std::make_shared<T>();
}

}  // namespace Norvik

/// Registers `Derived` as a derivative of `Base`; use once, in the derived type's source file.
#define NORVIK_DERIVATIVE(Base, Derived)                                                   \
    [[maybe_unused]] static const bool norvikDerivativeRegistered_##Derived =             \
        ::Norvik::Derivatives<Base>::Register([] { return std::shared_ptr<Base>(std::make_shared<Derived>()); })
