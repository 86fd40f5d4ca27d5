/*
 * Formats a finished reading as text for people or as a JSON object for programs. Both forms draw
 * on the single decode result and on the list of barcodes found in the frame, whose first entry
 * supplies the add-on, and in JSON the corners too. Small helpers turn floats, types and decoder
 * names into values, with null standing for what is not known.
 */
#include "decode/ReadingReport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace decodetool {

namespace {

// A float as the shortest decimal that reads back as the same float, so that
// 0.9f prints as 0.9 and not as the double nearest to it.
nlohmann::ordered_json floatJson(float value) {
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(value)) return nullptr;
    char text[32];
    // One byte is held back for the terminator that strtod needs.
    const auto end = std::to_chars(text, text + sizeof(text) - 1, value).ptr;
    *end = '\0';
    return std::strtod(text, nullptr);
}

// A type without a name becomes null rather than an empty string.
nlohmann::ordered_json typeJson(int32_t bcType) {
    const std::string name = typeName(bcType);
    return name.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(name);
}

const char* decoderName(const DecodeResult& result) {
    return result.usedWholeImageWidth ? "hmm" : "scanline";
}

// Blurred is tested first, so a barcode with both flags set is reported as "hmm".
const char* decoderName(const vexo::ScannedBarcode& barcode) {
    return barcode.blurred ? "hmm" : barcode.fromEdges ? "edge" : "scanline";
}

// Starts as an explicit array so that a barcode without corners gives [] and not null; each corner
// is an [x, y] pair.
nlohmann::ordered_json cornersJson(const vexo::ScannedBarcode& barcode) {
    nlohmann::ordered_json corners = nlohmann::ordered_json::array();
    for (const vexo::ScanPoint& p : barcode.corners) corners.push_back({floatJson(p.x), floatJson(p.y)});
    return corners;
}

// The empty check matters: all_of is true for an empty range, which would make a missing barcode a
// candidate.
bool hasDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// No terminator is written, as the string is built from the range that to_chars filled.
std::string formatFloat(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
    return std::string(text, end);
}

} // namespace

std::string typeName(int32_t bcType) {
    switch (bcType) {
    case BCT_EAN13:
        return "EAN-13";
    case BCT_UPCA:
        return "UPC-A";
    case BCT_EAN8:
        return "EAN-8";
    case BCT_UPCE:
        return "UPC-E";
    default:
        return {};
    }
}

std::string readingText(const std::string& file, const Reading& reading, bool runInfo) {
    const DecodeResult& result = reading.result;
    std::string text = file + ": ";
    // With two or more barcodes the list alone is printed: this branch returns before the single
    // result, the add-on and the per-type report are reached.
    if (reading.barcodes.size() > 1) {
        // Every barcode of the frame, a line each.
        for (std::size_t i = 0; i < reading.barcodes.size(); ++i) {
            const vexo::ScannedBarcode& b = reading.barcodes[i];
            // The first line already has its file prefix from above; each later one brings its
            // own, so that every line can be read alone.
            text += (i ? "\n" + file + ": " : std::string()) + b.number + " (" + typeName(b.type) + ")";
        }
        return text;
    }
    if (result.valid) {
        text += result.barcode + " (" + typeName(result.bcType) + ")";
        if (!reading.barcodes.empty() && !reading.barcodes.front().addOn.empty())
            text += ", add-on " + reading.barcodes.front().addOn;
    } else {
        text += "no barcode";
    }
    if (runInfo) {
        for (const BCTypeRunInfo& info : result.runInfos) {
            text += "\n  " + typeName(info.bcType) + ": blur " + formatFloat(info.blur) + ", decision " +
                    std::to_string(info.decision) + (info.considered ? ", considered" : "") +
                    (info.isResultType ? ", type of the result" : "");
        }
    }
    return text;
}

// The ordered JSON type keeps fields in the order they are assigned, so moving a line here changes
// the printed order.
nlohmann::ordered_json readingJson(const std::string& file, const Reading& reading, bool runInfo) {
    const DecodeResult& result = reading.result;
    nlohmann::ordered_json json;
    json["file"] = file;
    // Only a valid reading is a barcode; an invalid one's digits, when it
    // has some, are its candidate.
    json["barcode"] = result.valid ? result.barcode : "";
    if (!result.valid && hasDigits(result.barcode)) json["candidate"] = result.barcode;
    json["valid"] = result.valid;
    json["promising"] = result.promising;
    // The type is given for a candidate as well as for a valid barcode; with neither it would
    // describe nothing, so it is null.
    json["type"] = result.valid || hasDigits(result.barcode) ? typeJson(result.bcType) : nullptr;
    // An EAN-2 or EAN-5 add-on read beside the symbol: its digits, or null.
    const std::string addOn = reading.barcodes.empty() ? "" : reading.barcodes.front().addOn;
    json["addOn"] = addOn.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(addOn);
    json["score"] = floatJson(result.score);
    json["probability"] = floatJson(result.probability);
    // Without bounds the positions are written as null, so that their stored values are not taken
    // for real columns.
    json["leftPos"] = result.hasBounds ? floatJson(result.leftPos) : nullptr;
    json["rightPos"] = result.hasBounds ? floatJson(result.rightPos) : nullptr;
    json["hasBounds"] = result.hasBounds;
    json["usedWholeImageWidth"] = result.usedWholeImageWidth;
    // The barcode entry can tell "edge" from "scanline", which the plain result cannot, so it is
    // preferred when there is one. Each branch is wrapped in the JSON type to give the conditional
    // a common type.
    json["decoder"] = !result.valid              ? nlohmann::ordered_json(nullptr)
                      : reading.barcodes.empty() ? nlohmann::ordered_json(decoderName(result))
                                                 : nlohmann::ordered_json(decoderName(reading.barcodes.front()));
    json["rowOffset"] = reading.rowOffset;
    // Rounded to three decimals: 1.23456 becomes 1.235.
    json["ms"] = std::round(reading.ms * 1000.0) / 1000.0;
    if (!reading.barcodes.empty()) json["corners"] = cornersJson(reading.barcodes.front());
    // The list appears only for two or more barcodes, so a reader of the output must expect the
    // field to be absent. It includes the first barcode again.
    if (reading.barcodes.size() > 1) {
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        // A braced list made up wholly of pairs that begin with a string becomes a JSON object,
        // here one per barcode.
        for (const vexo::ScannedBarcode& b : reading.barcodes)
            all.push_back({{"barcode", b.number},
                           {"type", typeJson(b.type)},
                           {"addOn", b.addOn.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(b.addOn)},
                           {"probability", floatJson(b.confidence)},
                           {"decoder", decoderName(b)},
                           {"corners", cornersJson(b)}});
        json["barcodes"] = std::move(all);
    }
    // When asked for, the field is present even if there are no infos, as an empty array.
    if (runInfo) {
        nlohmann::ordered_json infos = nlohmann::ordered_json::array();
        for (const BCTypeRunInfo& info : result.runInfos) {
            infos.push_back({{"type", typeJson(info.bcType)},
                             {"blur", floatJson(info.blur)},
                             {"decision", info.decision},
                             {"considered", info.considered},
                             {"isResultType", info.isResultType}});
        }
        json["runInfos"] = std::move(infos);
    }
    return json;
}

// Has no "valid" or "barcode" field, so the "error" key marks such a line apart from a reading
// without a barcode.
nlohmann::ordered_json errorJson(const std::string& file, const std::string& message) {
    return {{"file", file}, {"error", message}};
}

} // namespace decodetool
