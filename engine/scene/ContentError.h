#pragma once

#include <stdexcept>
#include <string>

namespace Engine {

// What is wrong with a content file, and where: file, line and column of the value,
// the field (JSON pointer style, "/objects/2/components/0/_speed") and the reason.
struct ContentError {
    std::string file;
    int line = 0;
    int column = 0;
    std::string field;
    std::string reason;

    // "file:line:column: field '...': reason" (parts that are unknown are left out).
    std::string Describe() const;
};

// Thrown inside the loader and by field codecs; the loader turns it into one ContentError.
class ContentException : public std::runtime_error {
public:
    explicit ContentException(ContentError error)
        : std::runtime_error(error.Describe()), error_(std::move(error)) {}
    const ContentError& Error() const { return error_; }

private:
    ContentError error_;
};

// Thrown by a field codec: only the reason is known there; the loader adds the rest.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown by a component type's load check: names the field (of the component's entry) that
// makes the loaded component unusable.
class InvalidField : public FieldError {
public:
    InvalidField(std::string field, const std::string& reason)
        : FieldError(reason), field_(std::move(field)) {}
    const std::string& Field() const { return field_; }

private:
    std::string field_;
};

} // namespace Engine
