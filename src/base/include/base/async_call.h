#pragma once

#include "base/main_loop.h"

#include <gio/gio.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace platform {

// Starts an asynchronous call of GIO's kind and sleeps in the main loop until it answers, or the
// program quits. `start(callback, data)` starts the call with the callback and the data it is
// given; `finish(source, result)` runs in that callback and makes the call's value from its
// result. The answer may come after the wait has ended (a quit): `finish` then runs on its own,
// so it must not refer to the caller's locals. Gives the value, or nothing when the program quit
// first; an exception from `finish` is thrown here, never into the engine's C frames.
template <typename T>
std::optional<T> wait_for_call(const std::function<void(GAsyncReadyCallback, gpointer)>& start,
                               std::function<T(GObject*, GAsyncResult*)> finish) {
    struct State {
        std::function<T(GObject*, GAsyncResult*)> finish;
        std::optional<T> value;
        std::exception_ptr error;
        bool answered = false;
    };
    auto state = std::make_shared<State>();
    state->finish = std::move(finish);
    start(
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<State>> holder(
                static_cast<std::shared_ptr<State>*>(data));
            State& answer = **holder;
            try {
                answer.value = answer.finish(source, result);
            } catch (...) {
                answer.error = std::current_exception();
            }
            answer.answered = true;
        },
        new std::shared_ptr<State>(state));
    wait_until([&] { return state->answered; });
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(state->value);
}

} // namespace platform
