/*
 * Judges a radio's firmware versions from its identity answer against the loaded images.
 * CompareVersion reads one processor's 8 characters at its profile's offset, rejects text that is
 * not allowed, and honours the 'J' mark and the placeholder. Otherwise it reshapes the characters
 * to the image's version field form and compares them byte by byte. FirstOutdated runs this over
 * processorProfiles in order, and ImageVersion reads the same field back as text.
 */
#include "VersionCheck.h"

#include "Targets.h"

#include <cstring>

namespace {
bool IsVersionChar(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == ' ';
}

// Difference at the first unequal byte, compared as unsigned values; 0 when equal.
int CompareBytes(const uint8_t* radio, const uint8_t* image, int count)
{
    for (int i = 0; i < count; ++i) {
        if (radio[i] != image[i])
            return int{radio[i]} - int{image[i]};
    }
    return 0;
}

// The radio's 8 characters the way the image's version field shows them.
void AsImageShowsIt(const uint8_t* text, VersionForm form, uint8_t* out)
{
    if (form == VersionForm::Plain) {
        std::memcpy(out, text, versionTextLength);
        return;
    }
    // c0 c1 ... c7 is shown as c1 '.' c2 c3 '-' c4 c5 c6 c7.
    const uint8_t chars[9] = {text[1], '.', text[2], text[3], '-', text[4], text[5], text[6], text[7]};
    // In the wide form each shown character takes two bytes, a zero then the character. From
    // ABCDEFGH this writes 00 'B' 00 '.' 00 'C' 00 'D' 00 '-' and so on, 18 bytes in all, and the
    // first character is not shown.
    for (int i = 0; i < 9; ++i) {
        out[2 * i] = 0x00;
        out[2 * i + 1] = chars[i];
    }
}

// An image that cannot be loaded cannot be compared: the caller reports it
// like a text that is not allowed, so that nothing is written from it.
bool CompareWithImage(const uint8_t* text, const ProcessorProfile& profile, const FirmwareSet& images, int& result)
{
    const auto store = LoadImage(FirmwareRecord(images, profile), profile.storeCapacity);
    if (!store)
        return false;
    uint8_t image[versionFieldMax];
    store->Read(profile.versionAddress, profile.versionLength, image);
    uint8_t radio[versionFieldMax];
    AsImageShowsIt(text, profile.versionForm, radio);
    // Only versionCompared bytes decide the result, though versionLength bytes are read from the
    // image.
    result = CompareBytes(radio, image, profile.versionCompared);
    return true;
}
}

bool IsVersionText(const uint8_t* text)
{
    for (int i = 0; i < versionTextLength; ++i) {
        if (!IsVersionChar(text[i]))
            return false;
    }
    return true;
}

bool HasBlankCpu(const uint8_t* ident)
{
    return std::memcmp(ident + cpuProfile.identText, cpuProfile.placeholder, 3) == 0;
}

int CompareVersion(const uint8_t* ident, int target, bool& invalid, bool& refused,
                   const FirmwareSet& images)
{
    const ProcessorProfile* profile = ProfileFor(target);
    if (profile == nullptr) {
        invalid = true;
        return -1;
    }
    const uint8_t* text = ident + profile->identText;
    // The mark is read before the text is checked. A profile that does not read it leaves refused
    // as it was, so FirstOutdated carries an earlier profile's mark through its loop.
    if (profile->readsRefusedMark)
        refused = ident[identVariantMark] == refusedMark;
    if (!IsVersionText(text)) {
        invalid = true;
        return -1;
    }
    if (profile->readsRefusedMark && refused)
        return 0;
    // A placeholder text counts as older than the image, and the image is never loaded.
    if (std::memcmp(text, profile->placeholder, versionTextLength) == 0)
        return -1;
    int result = 0;
    if (!CompareWithImage(text, *profile, images, result)) {
        invalid = true;
        return -1;
    }
    return result;
}

int FirstOutdated(const uint8_t* ident, bool& invalid, bool& refused, const FirmwareSet& images)
{
    invalid = false;
    // The first nonzero result or disallowed text stops the loop at that profile's target.
    for (const ProcessorProfile* profile : processorProfiles) {
        const int result = CompareVersion(ident, profile->target, invalid, refused, images);
        if (result != 0 || invalid)
            return profile->target;
    }
    return TargetsDone;
}

std::string ImageVersion(int target, const FirmwareSet& images)
{
    const ProcessorProfile* profile = ProfileFor(target);
    if (profile == nullptr)
        return "";
    const auto store = LoadImage(FirmwareRecord(images, *profile), profile->storeCapacity);
    if (!store)
        return "";
    uint8_t field[versionFieldMax];
    // Zero bytes are dropped, so a wide field yields only its shown characters.
    store->Read(profile->versionAddress, profile->versionCompared, field);
    std::string text;
    for (int i = 0; i < profile->versionCompared; ++i) {
        if (field[i] != 0x00)
            text += static_cast<char>(field[i]);
    }
    return text;
}
