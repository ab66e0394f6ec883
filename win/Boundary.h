// Nothing may unwind into the host: a C++ exception that reaches the host's
// frames ends the host process. Every entry point from the host runs its work
// through CallGuarded and answers failValue when that work throws.
#pragma once

template <typename R, typename F>
R CallGuarded(R failValue, F work) {
    try {
        return work();
    } catch (...) {
        return failValue;
    }
}
