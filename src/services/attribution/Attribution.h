#pragma once
// Attribution: the install-attribution service as the game starts it, once per run, with
// these calls in this order: developer key, debug mode, application id, the receiver of
// purchase-validation results (by name), a request for the install's conversion data (with
// success and failure callbacks, answered from Update on the main thread), and the report of
// the application's launch.
//
// LocalAttribution is the stand-in: it logs each call (the developer key shortened, never in
// full) and reports every install as organic.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vx::services {

class Attribution {
public:
    using ConversionData = std::map<std::string, std::string>;
    using ConversionCallback = std::function<void(const ConversionData&)>;
    using FailureCallback = std::function<void(const std::string& error)>;

    virtual ~Attribution() = default;
    virtual void SetDeveloperKey(const std::string& key) = 0;
    virtual void SetDebug(bool on) = 0;
    virtual void SetAppId(const std::string& appId) = 0;
    virtual void SetValidationReceiver(const std::string& receiverName) = 0;
    virtual void GetConversionData(ConversionCallback onSuccess, FailureCallback onFailure) = 0;
    virtual void TrackAppLaunch() = 0;
    virtual void Update() = 0;

    // A developer key is 22 letters and digits.
    static bool IsValidDeveloperKey(const std::string& key);
    // "Hq2L…" : enough to tell keys apart in a log, not enough to use one.
    static std::string Shortened(const std::string& key);
};

class LocalAttribution : public Attribution {
public:
    void SetDeveloperKey(const std::string& key) override;
    void SetDebug(bool on) override;
    void SetAppId(const std::string& appId) override;
    void SetValidationReceiver(const std::string& receiverName) override;
    void GetConversionData(ConversionCallback onSuccess, FailureCallback onFailure) override;
    void TrackAppLaunch() override;
    void Update() override;

    // The calls so far, in order, as logged (tests).
    const std::vector<std::string>& Calls() const { return calls_; }
    bool Launched() const { return launched_; }

private:
    void Record(std::string line);
    std::string key_, appId_;
    bool launched_ = false;
    std::vector<ConversionCallback> pending_;
    std::vector<std::string> calls_;
};

}  // namespace vx::services
