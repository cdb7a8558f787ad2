#pragma once
#include <cstdint>
#include <string>

// A JSON object written field by field, for what the page's script is
// handed. The program's texts are 8-bit: a byte above 0x7F is taken as the
// Latin-1 character of that number.
class JsonText {
public:
    JsonText& Field(const char* name, const std::string& value);
    JsonText& Field(const char* name, const char* value);
    JsonText& Field(const char* name, bool value);
    JsonText& Field(const char* name, int value);
    JsonText& Null(const char* name);
    // A value written already (an object or an array).
    JsonText& Raw(const char* name, const std::string& json);
    std::string Done() const { return "{" + body + "}"; }

    static std::string Quoted(const std::string& text);

private:
    void Name(const char* name);
    std::string body;
};
