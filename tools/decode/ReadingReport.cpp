#include "decode/ReadingReport.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace decodetool {

namespace {

// A float as the shortest decimal that reads back as the same float, so that
// 0.9f prints as 0.9 and not as the double nearest to it.
nlohmann::ordered_json floatJson(float value) {
    if (!std::isfinite(value)) return nullptr;
    char text[32];
    const auto end = std::to_chars(text, text + sizeof(text) - 1, value).ptr;
    *end = '\0';
    return std::strtod(text, nullptr);
}

nlohmann::ordered_json typeJson(int32_t bcType) {
    const std::string name = typeName(bcType);
    return name.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(name);
}

const char* decoderName(const DecodeResult& result) {
    return result.usedWholeImageWidth ? "hmm" : "scanline";
}

nlohmann::ordered_json cornersJson(const vexo::ScannedBarcode& barcode) {
    nlohmann::ordered_json corners = nlohmann::ordered_json::array();
    for (const vexo::ScanPoint& p : barcode.corners) corners.push_back({floatJson(p.x), floatJson(p.y)});
    return corners;
}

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

std::string readingText(const std::string& file, const Reading& reading, bool scan, bool runInfo) {
    const DecodeResult& result = reading.result;
    std::string text = file + ": ";
    if (reading.barcodes.size() > 1) {
        // Every barcode of the frame, a line each.
        for (std::size_t i = 0; i < reading.barcodes.size(); ++i) {
            const vexo::ScannedBarcode& b = reading.barcodes[i];
            text += (i ? "\n" + file + ": " : std::string()) + b.number + " (" + typeName(b.type) + ")";
        }
        return text;
    }
    if (result.valid) {
        text += result.barcode + " (" + typeName(result.bcType) + ")";
        if (scan) {
            text += " at row offset " + std::to_string(reading.rowOffset) + ", turned " +
                    std::to_string(reading.rotation);
            if (!reading.wholeWindow)
                text += ", columns " + std::to_string(reading.window.left) + " to " +
                        std::to_string(reading.window.left + reading.window.width - 1);
        }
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

nlohmann::ordered_json readingJson(const std::string& file, const Reading& reading, bool runInfo) {
    const DecodeResult& result = reading.result;
    nlohmann::ordered_json json;
    json["file"] = file;
    json["barcode"] = result.barcode;
    json["valid"] = result.valid;
    json["promising"] = result.promising;
    json["type"] = typeJson(result.bcType);
    json["score"] = floatJson(result.score);
    json["probability"] = floatJson(result.probability);
    json["leftPos"] = floatJson(result.leftPos);
    json["rightPos"] = floatJson(result.rightPos);
    json["hasBounds"] = result.hasBounds;
    json["usedWholeImageWidth"] = result.usedWholeImageWidth;
    json["decoder"] = decoderName(result);
    json["rowOffset"] = reading.rowOffset;
    json["rotation"] = reading.rotation;
    json["ms"] = std::round(reading.ms * 1000.0) / 1000.0;
    if (!reading.barcodes.empty()) json["corners"] = cornersJson(reading.barcodes.front());
    if (reading.barcodes.size() > 1) {
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        for (const vexo::ScannedBarcode& b : reading.barcodes)
            all.push_back({{"barcode", b.number},
                           {"type", typeJson(b.type)},
                           {"probability", floatJson(b.confidence)},
                           {"decoder", b.blurred ? "hmm" : "scanline"},
                           {"corners", cornersJson(b)}});
        json["barcodes"] = std::move(all);
    }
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

nlohmann::ordered_json errorJson(const std::string& file, const std::string& message) {
    return {{"file", file}, {"error", message}};
}

} // namespace decodetool
