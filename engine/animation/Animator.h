#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// The parameters of a character's animation controller: named floats and bools that game
// code sets and the pose drawing reads. The controller (the scene file) declares them with
// their starting values; setting or reading a name it does not declare is a content fault,
// reported once per name as a warning, and changes nothing.
class Animator : public Component {
public:
    struct FloatParameter {
        std::string name;
        float value = 0;
        static void Reflect(Fields<FloatParameter>& f) {
            f.Field("name", &FloatParameter::name).Field("value", &FloatParameter::value);
        }
    };
    struct BoolParameter {
        std::string name;
        bool value = false;
        static void Reflect(Fields<BoolParameter>& f) {
            f.Field("name", &BoolParameter::name).Field("value", &BoolParameter::value);
        }
    };

    void SetFloat(std::string_view name, float value);
    void SetBool(std::string_view name, bool value);
    // 0 / false for a name that is not declared as a parameter of that kind.
    float GetFloat(std::string_view name) const;
    bool GetBool(std::string_view name) const;
    bool HasFloat(std::string_view name) const { return FindFloat(name) != nullptr; }
    bool HasBool(std::string_view name) const { return FindBool(name) != nullptr; }

    // Declares a parameter (for controllers built in code); an existing one keeps its value.
    void AddFloat(std::string name, float value = 0);
    void AddBool(std::string name, bool value = false);

    const std::vector<FloatParameter>& Floats() const { return _floats; }
    const std::vector<BoolParameter>& Bools() const { return _bools; }

    static void Reflect(Fields<Animator>& f);

private:
    FloatParameter* FindFloat(std::string_view name);
    const FloatParameter* FindFloat(std::string_view name) const;
    BoolParameter* FindBool(std::string_view name);
    const BoolParameter* FindBool(std::string_view name) const;
    void ReportUnknown(std::string_view kind, std::string_view name) const;

    std::vector<FloatParameter> _floats;
    std::vector<BoolParameter> _bools;
    mutable std::vector<std::string> _reported;
};

} // namespace Engine
