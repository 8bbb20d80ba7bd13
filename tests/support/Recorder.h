#pragma once
// Test components that record which engine callbacks ran, in order, into a shared log.

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "support/Process.h"  // MakeTempDir, which the fixtures here use

namespace vx::test {

std::vector<std::string>& CallLog();

class Recorder : public engine::Component {
    VX_TYPE(Recorder, engine::Component)
public:
    std::string label = "r";
    int value = 0;
    engine::Ref<engine::GameObject> other;
    void Awake() override { CallLog().push_back(label + ".Awake"); }
    void OnEnable() override { CallLog().push_back(label + ".OnEnable"); }
    void Start() override { CallLog().push_back(label + ".Start"); }
    void Update() override { CallLog().push_back(label + ".Update"); }
    void LateUpdate() override { CallLog().push_back(label + ".LateUpdate"); }
    void OnDisable() override { CallLog().push_back(label + ".OnDisable"); }
    void OnDestroy() override { CallLog().push_back(label + ".OnDestroy"); }
    void Ping() { CallLog().push_back(label + ".Ping"); }
    void SetValue(int v) { value = v; }
    static void Describe(engine::Describer<Recorder>& d);
};

// Points the engine at a temporary assets folder and removes it afterwards.
class TempAssets {
public:
    TempAssets();
    ~TempAssets();
    const std::string& dir() const { return dir_; }
    void Write(const std::string& relative, const std::string& text);

private:
    std::string dir_;
    std::string previous_;
};

}  // namespace vx::test
