#include "JsonText.h"

#include <cstdio>

std::string JsonText::Quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void JsonText::Name(const char* name)
{
    if (!body.empty()) {
        body += ',';
    }
    body += Quoted(name) + ":";
}

JsonText& JsonText::Field(const char* name, const std::string& value)
{
    Name(name);
    body += Quoted(value);
    return *this;
}

JsonText& JsonText::Field(const char* name, const char* value)
{
    // A null value is written as the empty string.
    return Field(name, std::string(value != nullptr ? value : ""));
}

JsonText& JsonText::Field(const char* name, bool value)
{
    Name(name);
    body += value ? "true" : "false";
    return *this;
}

JsonText& JsonText::Field(const char* name, int value)
{
    Name(name);
    body += std::to_string(value);
    return *this;
}

JsonText& JsonText::Null(const char* name)
{
    Name(name);
    body += "null";
    return *this;
}

JsonText& JsonText::Raw(const char* name, const std::string& json)
{
    Name(name);
    body += json;
    return *this;
}
