/*
 * Logs the port calls of a run in order and lets a test act in the middle of it. The setters store
 * their value first and then pass a PortCall to Record, which appends it and tries the triggers,
 * so an action already sees the new state. The On... methods only build conditions for When; the
 * query methods filter the log.
 */
#include "support/recording_port.h"

#include <memory>

namespace vestrel::test {

void RecordingPort::SetStatusText(const std::string& text) {
    statusText_ = text;
    Record({PortCall::Status, text, 0});
}

void RecordingPort::SetProgressMax(int max) {
    progressMax_ = max;
    Record({PortCall::ProgressMax, {}, max});
}

void RecordingPort::SetProgressPosition(int position) {
    progressPosition_ = position;
    Record({PortCall::ProgressPosition, {}, position});
}

void RecordingPort::SetBusy(bool active) {
    busy_ = active;
    Record({PortCall::Busy, {}, active ? 1 : 0});
}

void RecordingPort::ProcessMessages() {
    ++pumpCount_;
    // The value is the count after the increment, so the first call carries 1, which
    // OnProcessMessages compares with k. ClearCalls doesn't reset it.
    Record({PortCall::ProcessMessages, {}, static_cast<int>(pumpCount_)});
}

std::string RecordingPort::OpenKey(const std::string& keyPath) {
    // Recorded before the lookup, so an action may still set the value this very call returns.
    Record({PortCall::OpenKey, keyPath, 0});
    const auto it = keyValues_.find(keyPath);
    return it == keyValues_.end() ? std::string() : it->second;
}

void RecordingPort::SetKeyValue(const std::string& keyPath, const std::string& value) {
    keyValues_[keyPath] = value;
}

void RecordingPort::When(Condition condition, Action action) {
    triggers_.push_back({std::move(condition), std::move(action)});
}

void RecordingPort::OnProcessMessages(size_t k, Action action) {
    When(
        [k](const PortCall& c) {
            return c.kind == PortCall::ProcessMessages && static_cast<size_t>(c.value) == k;
        },
        std::move(action));
}

void RecordingPort::OnStatus(const std::string& text, Action action, bool prefix) {
    When(
        [text, prefix](const PortCall& c) {
            return c.kind == PortCall::Status &&
                   (prefix ? c.text.starts_with(text) : c.text == text);
        },
        std::move(action));
}

void RecordingPort::OnPumpAfterStatus(const std::string& prefix, Action action) {
    // Armed by the status text, fired by the next pump call.
    auto armed = std::make_shared<bool>(false);
    // std::function may copy the condition, and the shared pointer gives the copies one flag.
    When(
        [prefix, armed](const PortCall& c) {
            if (c.kind == PortCall::Status && c.text.starts_with(prefix)) {
                *armed = true;
            }
            return *armed && c.kind == PortCall::ProcessMessages;
        },
        std::move(action));
}

std::vector<PortCall> RecordingPort::CallsOf(PortCall::Kind kind) const {
    std::vector<PortCall> out;
    for (const PortCall& c : calls_) {
        if (c.kind == kind) {
            out.push_back(c);
        }
    }
    return out;
}

size_t RecordingPort::CountOf(PortCall::Kind kind) const {
    return CallsOf(kind).size();
}

std::vector<std::string> RecordingPort::StatusTexts() const {
    std::vector<std::string> out;
    for (const PortCall& c : CallsOf(PortCall::Status)) {
        out.push_back(c.text);
    }
    return out;
}

std::vector<std::string> RecordingPort::OpenedKeys() const {
    std::vector<std::string> out;
    for (const PortCall& c : CallsOf(PortCall::OpenKey)) {
        out.push_back(c.text);
    }
    return out;
}

// `call` is a copy, so it stays valid when an action's own port calls make calls_ grow. The size
// is read anew on each pass, so a trigger added by an action is tried against this same call.
void RecordingPort::Record(PortCall call) {
    calls_.push_back(call);
    // Index loop: an action may add triggers, which must not invalidate the walk.
    for (size_t i = 0; i < triggers_.size(); ++i) {
        if (triggers_[i].fired || !triggers_[i].condition(call)) {
            continue;
        }
        // Set before the action runs: an action that makes the matching call again would otherwise
        // start itself over and over.
        triggers_[i].fired = true;
        Action action = triggers_[i].action; // a copy: the action may add triggers
        action();
    }
}

} // namespace vestrel::test
