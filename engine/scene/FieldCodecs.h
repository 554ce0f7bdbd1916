#pragma once

// How each field type content uses is read from JSON, written back and copied: numbers,
// strings, vectors, rotations, lists and records. Part of the type registry: included at
// the end of engine/scene/TypeRegistry.h, which is the header to include.
#include "engine/scene/TypeRegistry.h"

namespace Engine {

// Being noreturn, it lets a Read end in this call, or go on after a failed check, without an else.
[[noreturn]] void ThrowWrongType(std::string_view expected, const Json& got);

// Only a JSON boolean is taken; 0 and 1 are refused.
template <> struct FieldCodec<bool> {
    static void Read(bool& v, const Json& j, ReadContext&) {
        if (!j.is_boolean()) {
            ThrowWrongType("true or false", j);
        }
        v = j.get<bool>();
    }
    static std::string Kind() { return "true or false"; }
    static Json Write(const bool& v, WriteContext&) { return v; }
    static void Copy(const bool& a, bool& b, CopyContext&) { b = a; }
};

// bool is an integral type too, so it is excluded here to leave it to its own codec.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(T& v, const Json& j, ReadContext&) {
        // Checked against T's range first: a number that does not fit must not wrap onto
        // some other, valid-looking value.
        if (j.is_number_unsigned()) {
            // Unsigned is tested first because is_number_integer is also true for unsigned
            // numbers, and a value above the int64 maximum would wrap if fetched as signed.
            // Reading 300 into a uint8_t fails in_range and reports "from 0 to 255, got 300".
            const auto u = j.get<std::uint64_t>();
            if (std::in_range<T>(u)) {
                v = static_cast<T>(u);
                return;
            }
            ThrowOutOfRange(j);
        }
        if (j.is_number_integer()) {
            // Only negative numbers or ones stored as signed get here, so -1 for an unsigned field
            // is refused by in_range.
            const auto i = j.get<std::int64_t>();
            if (std::in_range<T>(i)) {
                v = static_cast<T>(i);
                return;
            }
            ThrowOutOfRange(j);
        }
        // A whole number written as 3.0 is accepted as 3, while 3.5 falls through to the "expected
        // an integer" error.
        if (j.is_number_float()) {
            // [low, high): both bounds are powers of two, exact as doubles.
            constexpr double high =
                2.0 * static_cast<double>(std::numeric_limits<T>::max() / 2 + 1);
            // Halving first keeps max + 1 from overflowing T. For uint8_t, 127 + 1 doubled gives
            // 256, so the range is [0, 256); for int8_t, 63 + 1 doubled gives 128, so it is [-128,
            // 128).
            constexpr double low = std::is_signed_v<T> ? -high : 0.0;
            const double d = j.get<double>();
            if (d == std::trunc(d)) {
                // The test has to come before the cast, as converting a double that does not fit
                // an integer type is undefined behaviour.
                if (d >= low && d < high) {
                    v = static_cast<T>(d);
                    return;
                }
                ThrowOutOfRange(j);
            }
        }
        ThrowWrongType("an integer", j);
    }
    // The limits are widened to different types because the largest uint64 does not fit in an
    // int64 and the smallest int64 does not fit in a uint64.
    [[noreturn]] static void ThrowOutOfRange(const Json& j) {
        throw FieldError(fmt::format("expected an integer from {} to {}, got {}",
                                     static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                                     static_cast<std::uint64_t>(std::numeric_limits<T>::max()),
                                     j.dump()));
    }
    static std::string Kind() { return "integer"; }
    static Json Write(const T& v, WriteContext&) { return v; }
    static void Copy(const T& a, T& b, CopyContext&) { b = a; }
};

// A number that fits T (a 32-bit float field refuses what it would turn into infinity).
template <class T> T ReadFloatingPoint(const Json& j) {
    if (!j.is_number()) {
        ThrowWrongType("a number", j);
    }
    const double d = j.get<double>();
    // Written as a negated "<=" so that NaN, which fails every comparison, is refused as well. For
    // a float field 1e39 is refused, since the largest float is about 3.4e38.
    if (!(std::abs(d) <= static_cast<double>(std::numeric_limits<T>::max()))) {
        throw FieldError(fmt::format("{} is too large a number for this field", j.dump()));
    }
    return static_cast<T>(d);
}

template <class T> struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Read(T& v, const Json& j, ReadContext&) { v = ReadFloatingPoint<T>(j); }
    static std::string Kind() { return "number"; }
    static Json Write(const T& v, WriteContext&) { return v; }
    static void Copy(const T& a, T& b, CopyContext&) { b = a; }
};

template <> struct FieldCodec<std::string> {
    static void Read(std::string& v, const Json& j, ReadContext&) {
        if (!j.is_string()) {
            ThrowWrongType("a string", j);
        }
        v = j.get<std::string>();
    }
    static std::string Kind() { return "text"; }
    static Json Write(const std::string& v, WriteContext&) { return v; }
    static void Copy(const std::string& a, std::string& b, CopyContext&) { b = a; }
};

// Shared by the three vector sizes, which differ only in N. An item error names its index in the
// message, because the pointer stays on the whole array.
template <int N> struct VecCodec {
    using V = glm::vec<N, float, glm::defaultp>;
    static void Read(V& v, const Json& j, ReadContext&) {
        // The exact size is settled here, so the indexing below stays inside the array.
        if (!j.is_array() || j.size() != N) {
            ThrowWrongType(N == 2   ? "an array of 2 numbers"
                           : N == 3 ? "an array of 3 numbers"
                                    : "an array of 4 numbers",
                           j);
        }
        // Filled aside and assigned at the end, so a bad item leaves `v` as it was instead of half
        // changed.
        V read{};
        for (int i = 0; i < N; ++i) {
            const Json& item = j[static_cast<size_t>(i)];
            if (!item.is_number()) {
                throw FieldError(
                    fmt::format("item {} is {}, expected a number", i, JsonTypeName(item)));
            }
            try {
                read[i] = ReadFloatingPoint<float>(item);
            } catch (const FieldError& e) {
                // Rethrown with the index in front, as ReadFloatingPoint does not know which item
                // it was given.
                throw FieldError(fmt::format("item {}: {}", i, e.what()));
            }
        }
        v = read;
    }
    static std::string Kind() { return N == 2 ? "[x, y]" : N == 3 ? "[x, y, z]" : "[x, y, z, w]"; }
    static Json Write(const V& v, WriteContext&) {
        Json out = Json::array();
        for (int i = 0; i < N; ++i) {
            out.push_back(v[i]);
        }
        return out;
    }
    static void Copy(const V& a, V& b, CopyContext&) { b = a; }
};
template <> struct FieldCodec<glm::vec2> : VecCodec<2> {};
template <> struct FieldCodec<glm::vec3> : VecCodec<3> {};
template <> struct FieldCodec<glm::vec4> : VecCodec<4> {};

// Rotations are written as Euler angles in degrees (x, then y, then z, applied z-x-y as
// the usual engine convention: yaw about y outermost).
glm::quat QuatFromEulerDegrees(glm::vec3 degrees);
glm::vec3 EulerDegreesFromQuat(glm::quat q);

template <> struct FieldCodec<glm::quat> {
    // The angles go through the vec3 codec, so wrong input gets that codec's messages and `q`
    // changes only once all three are read.
    static void Read(glm::quat& q, const Json& j, ReadContext& ctx) {
        glm::vec3 e{0.0f};
        FieldCodec<glm::vec3>::Read(e, j, ctx);
        q = QuatFromEulerDegrees(e);
    }
    static std::string Kind() { return "rotation [x, y, z] in degrees"; }
    static Json Write(const glm::quat& q, WriteContext& ctx) {
        return FieldCodec<glm::vec3>::Write(EulerDegreesFromQuat(q), ctx);
    }
    static void Copy(const glm::quat& a, glm::quat& b, CopyContext&) { b = a; }
};

template <class T> struct FieldCodec<std::vector<T>> {
    static void Read(std::vector<T>& v, const Json& j, ReadContext& ctx) {
        if (!j.is_array()) {
            ThrowWrongType("an array", j);
        }
        // Cleared before resizing so that every item starts fresh; otherwise a record item that
        // leaves out a field would keep the value of the old item at that index.
        v.clear();
        v.resize(j.size());
        const std::string base = ctx.pointer;
        for (size_t i = 0; i < j.size(); ++i) {
            // Built from `base` each time so that indices do not pile up: "/points/0", then
            // "/points/1".
            ctx.pointer = base + "/" + std::to_string(i);
            FieldCodec<T>::Read(v[i], j[i], ctx);
        }
        ctx.pointer = base;
    }
    static std::string Kind() { return "list of " + FieldCodec<T>::Kind(); }
    static Json Write(const std::vector<T>& v, WriteContext& ctx) {
        Json out = Json::array();
        for (const T& item : v) {
            out.push_back(FieldCodec<T>::Write(item, ctx));
        }
        return out;
    }
    // Goes item by item instead of assigning the whole vector, so that each item's codec is given
    // the copy context.
    static void Copy(const std::vector<T>& a, std::vector<T>& b, CopyContext& ctx) {
        b.resize(a.size());
        for (size_t i = 0; i < a.size(); ++i) {
            FieldCodec<T>::Copy(a[i], b[i], ctx);
        }
    }
};

// Records that reflect their fields are JSON objects of those fields.
void ReadRecord(void* self, const std::vector<FieldInfo>& fields, const Json& j, ReadContext& ctx,
                std::string_view typeName);
Json WriteRecord(const void* self, const std::vector<FieldInfo>& fields, WriteContext& ctx);
// "{a, b, c}": the members of a record.
std::string RecordKind(const std::vector<FieldInfo>& fields);

// Components are kept out even when they reflect their fields, so this codec does not treat one as
// a nested record.
template <class T>
struct FieldCodec<T, std::enable_if_t<Reflectable<T> && !std::is_base_of_v<Component, T>>> {
    static void Read(T& v, const Json& j, ReadContext& ctx) {
        ReadRecord(&v, RecordFields<T>(), j, ctx, "record");
    }
    static std::string Kind() { return RecordKind(RecordFields<T>()); }
    static Json Write(const T& v, WriteContext& ctx) {
        return WriteRecord(&v, RecordFields<T>(), ctx);
    }
    static void Copy(const T& a, T& b, CopyContext& ctx) {
        // Only reflected fields are copied; other members of `b` keep their values.
        for (const FieldInfo& f : RecordFields<T>()) {
            f.copy(&a, &b, ctx);
        }
    }
};

} // namespace Engine
