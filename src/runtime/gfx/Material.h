#pragma once
// How a mesh or sprite is drawn: a main texture, a blend mode and named float and colour
// properties that the (fixed) shader and game code share. Materials are cloned from a template
// so that each user can change its own copy.
#include <map>
#include <memory>
#include <string>

#include "runtime/Color.h"
#include "runtime/gfx/Renderer.h"

namespace zq {

class Texture;

class Material {
public:
    explicit Material(std::string shader = "Sprites/Tinted", BlendMode blend = BlendMode::Alpha)
        : shader(std::move(shader)), blend(blend) {}

    // A new material with this one's shader, blend, texture and every property.
    std::unique_ptr<Material> Clone() const { return std::make_unique<Material>(*this); }

    void SetMainTexture(const Texture* texture) { mainTexture = texture; }
    const Texture* GetMainTexture() const { return mainTexture; }

    void SetFloat(const std::string& name, float value) { floats_[name] = value; }
    // `fallback` when the property was never set.
    float GetFloat(const std::string& name, float fallback = 0.0f) const;
    bool HasFloat(const std::string& name) const { return floats_.contains(name); }
    void SetColor(const std::string& name, Color value) { colors_[name] = value; }
    Color GetColor(const std::string& name, Color fallback = Color::White()) const;
    bool HasColor(const std::string& name) const { return colors_.contains(name); }

    std::string name;
    std::string shader;
    BlendMode blend = BlendMode::Alpha;
    const Texture* mainTexture = nullptr;

private:
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Color, std::less<>> colors_;
};

}  // namespace zq
