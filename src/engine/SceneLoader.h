#pragma once
// SceneLoader: builds objects from scene and template JSON.
//
//   object := {"name": s, "active": b, "layer": n|name, "tag": s, "position": [x,y,z],
//              "rotation": [x,y,z] (Euler degrees), "scale": [x,y,z],
//              "components": [{"type": T, "enabled": b, <field>: value, ...}],
//              "children": [object, ...]}
//           | {"template": name, "name"?, "active"?, "position"?, "rotation"?, "scale"?,
//              "set": {T: {<field>: value}}}      -- a template copied in, with overrides
//   scene  := {"name": s, "objects": [object, ...]}
//
// References are object paths: in a scene from its roots ("Canvas/Panel/Play"), in a template
// from its root ("." is the root itself, "Body/Wheel" a descendant). Building is all or
// nothing: on an error nothing stays in the world and the message names the file, the
// object and the field.

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/TypeInfo.h"

namespace vx::engine {

class Scene;
class Template;
class World;

class SceneLoader {
public:
    // Builds every root of the scene document into `scene`, then runs Awake/OnEnable.
    static bool BuildScene(World& world, Scene& scene, const Json& doc, const std::string& file,
                           std::string& error);
    // Copies a template; returns its root or nullptr with `error` set.
    static GameObject* BuildTemplate(World& world, const Template& tpl, Scene* scene, Transform* parent,
                                     const Vector3* position, const Quaternion* rotation, std::string& error);
    // Parses and checks the document's shape (not the references). Throws LoadError.
    static void CheckShape(const Json& doc, bool isScene);
};

}  // namespace vx::engine
