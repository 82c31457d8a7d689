// Which optional arguments a statement was given, as a set of named flags.
// A statement's flag type opts in with `enable_arg_flags`; its values then
// combine with | and are tested with `given`.
#pragma once

#include <cstdint>
#include <type_traits>

namespace quendrel {

template <typename E>
constexpr bool enable_arg_flags = false;

template <typename E>
concept ArgFlags = std::is_enum_v<E> && enable_arg_flags<E>;

template <ArgFlags E>
constexpr E operator|(E a, E b) {
    using U = std::underlying_type_t<E>;
    return E(U(a) | U(b));
}

// True when `flag` is among `set`.
template <ArgFlags E>
constexpr bool given(E set, E flag) {
    using U = std::underlying_type_t<E>;
    return (U(set) & U(flag)) != 0;
}

// The flags as the bits the statement's code tests.
template <ArgFlags E>
constexpr uint32_t arg_bits(E set) {
    return uint32_t(set);
}

}  // namespace quendrel
