#pragma once

// The bookkeeping of the colour pipeline: what it did per HMM type, the
// blur window of the hybrid algorithm, and the choice of one result when
// none was valid.

#include "api/DecodeAlgorithm.h"
#include "symbology/BCDTypes.h"
#include "symbology/DecodeResult.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexo {

// The blur window of the hybrid algorithm: at or below the lower bound the
// scan-line decoder, which has already failed, is the better reader; above the
// upper bound not even the HMM decoder reads.
inline constexpr float lowerBlurBound = 0.6f;
// Past this blur the scan-line decoder's readings are not taken on their own;
// between the lower bound and it the HMM decoder may veto them.
inline constexpr float scanLineBlurLimit = 1.0f;
inline constexpr float upperBlurBound = 1.65f;

// What the pipeline did for one HMM type; copied into the result's runInfos.
struct RunRecord {
    BCDTypes type;
    bool enabled;
    float blur = -1.0f;
    int32_t decision = -1; // 1 = run the HMM decoder, 0 = do not, -1 = no decoder
    bool considered = false;
};

using RunRecords = std::array<RunRecord, 3>;

inline RunRecords makeRunRecords(DecodeAlgorithm algorithm)
{
    return {RunRecord{EAN13, true}, RunRecord{UPCE, true}, RunRecord{EAN8, algorithm == DECODE_HMM}};
}

inline int32_t hybridDecision(float blur)
{
    if (lowerBlurBound >= blur) return 0;
    return blur <= upperBlurBound ? 1 : 0;
}

inline BCTypes recordBCType(BCDTypes type)
{
    switch (type) {
    case EAN13: return BCT_EAN13;
    case UPCE: return BCT_UPCE;
    default: return BCT_EAN8;
    }
}

// The choice when nothing was valid: of the results made, in order, the most
// probable one of a known type if its probability is above 0 (the first wins
// a tie); otherwise the first one made; otherwise a default result. Kept as
// the results come, so that no list of them is needed.
class ResultChoice {
public:
    void offer(const DecodeResult& r)
    {
        if (!hasFirst_) {
            first_ = r;
            hasFirst_ = true;
        }
        if (r.bcType != -1 && r.probability > 0 && (!hasBest_ || r.probability > best_.probability)) {
            best_ = r;
            hasBest_ = true;
        }
    }

    const DecodeResult& chosen() const { return hasBest_ ? best_ : first_; }

private:
    DecodeResult first_; // default-constructed until a result is offered
    DecodeResult best_;
    bool hasFirst_ = false;
    bool hasBest_ = false;
};

inline void fillRunInfos(const RunRecords& records, DecodeResult& result)
{
    result.runInfos.resize(records.size());
    const BCDTypes resultType = bcTypeToBCDType(static_cast<BCTypes>(result.bcType));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const RunRecord& record = records[i];
        BCTypeRunInfo& info = result.runInfos[i];
        info.bcType = recordBCType(record.type);
        info.blur = record.blur;
        info.decision = record.decision;
        info.considered = record.considered;
        info.isResultType = record.type == resultType;
    }
}

} // namespace vexo
