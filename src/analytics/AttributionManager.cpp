/*
 * Creates, configures and drives the attribution service on behalf of an engine component. Start
 * calls Init, which checks the key, builds the service and reports the launch; Update then
 * forwards to it. The service_ pointer doubles as the started flag.
 */
#include "analytics/AttributionManager.h"

#include "engine/Application.h"
#include "engine/Log.h"

namespace Vexbrum {

using namespace vx::engine;
namespace svc = vx::services;

VX_REGISTER(AttributionManager)

void AttributionManager::Describe(Describer<AttributionManager>& d) {
    d.Field("devKey", &AttributionManager::devKey);
    d.Field("isDebug", &AttributionManager::isDebug);
    d.Method("Init", &AttributionManager::Init);
}

void AttributionManager::Start() { Init(); }

// Repeated calls are harmless: once service_ is set, Init returns true without tracking a second
// launch. After a rejected key service_ stays null, so a later call with a corrected devKey can
// still succeed.
bool AttributionManager::Init() {
    if (service_) return true;
    if (!svc::Attribution::IsValidDeveloperKey(devKey)) {
        Debug::LogError("Attribution not started: the developer key (" + svc::Attribution::Shortened(devKey) +
                        ") is not 22 letters and digits");
        return false;
    }
    service_ = std::make_unique<svc::LocalAttribution>();
    service_->SetDeveloperKey(devKey);
    service_->SetDebug(isDebug);
    service_->SetAppId(Application::identifier());
    service_->SetValidationReceiver(kReceiverName);
    service_->GetConversionData(
        [](const svc::Attribution::ConversionData& data) {
            // The status may be absent from the data, in which case the log shows "?".
            auto it = data.find("af_status");
            Debug::Log("Attribution: conversion data received (" + (it != data.end() ? it->second : std::string("?")) + ")");
        },
        [](const std::string& error) { Debug::LogWarning("Attribution: no conversion data: " + error); });
    service_->TrackAppLaunch();
    return true;
}

void AttributionManager::Update() {
    if (service_) service_->Update();
}

}  // namespace Vexbrum
