// A run port for tests: records every call in order and can act (press Stop, edit a file) at a
// chosen moment of a run.
//
// Use:
//   RecordingPort port;                 // the run port, and the completion keys too
//   port.OnProcessMessages(3, [&] { session.RequestStop(); });        // on the 3rd pump call
//   port.OnStatus("Checking Redirect... Item(2)", [&] { ... });    // when that text is set
//   port.When([&](const PortCall& c) { ... return bool; }, action); // any condition
//   ... run ...
//   port.StatusTexts(), port.Calls(), port.CountOf(PortCall::ProcessMessages), port.OpenedKeys()
//
// Every trigger fires once, after the call that matched has been recorded, and may itself call
// into the port (its own calls are recorded too). ProcessMessages is also what the HTTP client
// calls while it waits, so a trigger on it runs from inside a request, as a click would.
#pragma once

#include "common/completion_keys.h"
#include "common/run_port.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vestrel::test {

struct PortCall {
    enum Kind { Status, ProgressMax, ProgressPosition, Busy, ProcessMessages, OpenKey };
    Kind kind;
    std::string text; // Status: the text; OpenKey: the key path
    int value = 0;    // ProgressMax / ProgressPosition: the number; Busy: 1 active, 0 not

    bool operator==(const PortCall&) const = default;
};

class RecordingPort : public RunPort, public CompletionKeys {
public:
    using Action = std::function<void()>;
    using Condition = std::function<bool(const PortCall&)>;

    void SetStatusText(const std::string& text) override;
    void SetProgressMax(int max) override;
    void SetProgressPosition(int position) override;
    void SetBusy(bool active) override;
    void ProcessMessages() override;
    std::string OpenKey(const std::string& keyPath) override;

    // The default value OpenKey gives for a key path.
    void SetKeyValue(const std::string& keyPath, const std::string& value);

    // Runs `action` once, right after the first recorded call for which `condition` holds.
    void When(Condition condition, Action action);
    // On the k-th ProcessMessages call (counting from 1, over the port's whole life).
    void OnProcessMessages(size_t k, Action action);
    // When a status text equal to `text` is set (or, with prefix, one that starts with it).
    void OnStatus(const std::string& text, Action action, bool prefix = false);
    // On the first ProcessMessages call after a status text starting with `prefix` was set: a
    // moment inside the request that status announces.
    void OnPumpAfterStatus(const std::string& prefix, Action action);

    const std::vector<PortCall>& Calls() const { return calls_; }
    // The calls of one kind, in order.
    std::vector<PortCall> CallsOf(PortCall::Kind kind) const;
    size_t CountOf(PortCall::Kind kind) const;
    std::vector<std::string> StatusTexts() const;
    std::vector<std::string> OpenedKeys() const;
    const std::string& StatusText() const { return statusText_; }
    int ProgressMax() const { return progressMax_; }
    int ProgressPosition() const { return progressPosition_; }
    bool Busy() const { return busy_; }
    void ClearCalls() { calls_.clear(); }

private:
    struct Trigger {
        Condition condition;
        Action action;
        bool fired = false;
    };
    void Record(PortCall call);

    std::vector<PortCall> calls_;
    std::vector<Trigger> triggers_;
    std::map<std::string, std::string> keyValues_;
    std::string statusText_;
    int progressMax_ = 0;
    int progressPosition_ = 0;
    bool busy_ = false;
    size_t pumpCount_ = 0;
};

} // namespace vestrel::test
