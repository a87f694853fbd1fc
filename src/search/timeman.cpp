#include "search/timeman.h"

#include <algorithm>
#include <cmath>

TimeBudget CurrentBudget;

// Weights of the moves by game ply: flat through the opening, then falling to 1 by the late endgame.
const int MoveWeightByPly[512] = {
    7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780,  // 0-15
    7780, 7780, 7780, 7780, 7778, 7778, 7776, 7776, 7776, 7773, 7770, 7768, 7766, 7763, 7757, 7751,  // 16-31
    7743, 7735, 7724, 7713, 7696, 7689, 7670, 7656, 7627, 7605, 7571, 7549, 7522, 7493, 7462, 7425,  // 32-47
    7385, 7350, 7308, 7272, 7230, 7180, 7139, 7094, 7055, 7010, 6959, 6902, 6841, 6778, 6705, 6651,  // 48-63
    6569, 6508, 6435, 6378, 6323, 6253, 6152, 6085, 5995, 5931, 5859, 5794, 5717, 5646, 5544, 5462,  // 64-79
    5364, 5282, 5172, 5078, 4988, 4901, 4831, 4764, 4688, 4609, 4536, 4443, 4365, 4293, 4225, 4155,  // 80-95
    4085, 4005, 3927, 3844, 3765, 3693, 3634, 3560, 3479, 3404, 3331, 3268, 3207, 3146, 3077, 3011,  // 96-111
    2947, 2894, 2828, 2776, 2727, 2676, 2626, 2589, 2538, 2490, 2442, 2394, 2345, 2302, 2243, 2192,  // 112-127
    2156, 2115, 2078, 2043, 2004, 1967, 1922, 1893, 1845, 1809, 1772, 1736, 1702, 1674, 1640, 1605,  // 128-143
    1566, 1536, 1509, 1479, 1452, 1423, 1388, 1362, 1332, 1304, 1289, 1266, 1250, 1228, 1206, 1180,  // 144-159
    1160, 1134, 1118, 1100, 1080, 1068, 1051, 1034, 1012, 1001, 980, 960, 945, 934, 916, 900,  // 160-175
    888, 878, 865, 852, 828, 807, 787, 770, 753, 744, 731, 722, 706, 700, 683, 676,  // 176-191
    671, 664, 652, 641, 634, 627, 613, 604, 591, 582, 568, 560, 552, 540, 534, 529,  // 192-207
    519, 509, 495, 484, 474, 467, 460, 450, 438, 427, 419, 410, 406, 399, 394, 387,  // 208-223
    382, 377, 372, 366, 359, 353, 348, 343, 337, 333, 328, 321, 315, 309, 303, 298,  // 224-239
    293, 287, 284, 281, 277, 273, 265, 261, 255, 251, 247, 241, 240, 235, 229, 218,  // 240-255
    217, 213, 212, 208, 206, 197, 193, 191, 189, 185, 184, 180, 177, 172, 170, 170,  // 256-271
    170, 166, 163, 159, 158, 156, 155, 151, 146, 141, 138, 136, 132, 130, 128, 125,  // 272-287
    123, 122, 118, 118, 118, 117, 115, 114, 108, 107, 105, 105, 105, 102, 97, 97,  // 288-303
    95, 94, 93, 91, 88, 86, 83, 80, 80, 79, 79, 79, 78, 76, 75, 72,  // 304-319
    72, 71, 70, 68, 65, 63, 61, 61, 59, 59, 59, 58, 56, 55, 54, 54,  // 320-335
    52, 49, 48, 48, 48, 48, 45, 45, 45, 44, 43, 41, 41, 41, 41, 40,  // 336-351
    40, 38, 37, 36, 34, 34, 34, 33, 31, 29, 29, 29, 28, 28, 28, 28,  // 352-367
    28, 28, 28, 27, 27, 27, 27, 27, 24, 24, 23, 23, 22, 21, 20, 20,  // 368-383
    19, 19, 19, 19, 19, 18, 18, 18, 18, 17, 17, 17, 17, 17, 16, 16,  // 384-399
    15, 15, 14, 14, 14, 12, 12, 11, 9, 9, 9, 9, 9, 9, 9, 8,  // 400-415
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,  // 416-431
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 7, 6, 6, 6,  // 432-447
    6, 6, 6, 6, 6, 6, 6, 6, 5, 4, 4, 4, 4, 4, 4, 4,  // 448-463
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,  // 464-479
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,  // 480-495
    4, 4, 3, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1,  // 496-511
};

namespace {

constexpr int MaxPlannedMoves = 50;  // the moves a budget is spread over when no control is near
constexpr float StealRatio = 0.33f;  // share of the later moves' time the maximum may take

struct Candidate {
  float max_ratio;
  float steal_ratio;
};
constexpr Candidate OptimumCandidate{1.0f, 0.0f};
constexpr Candidate MaximumCandidate{3.0f, StealRatio};

int weight_at(int ply) { return MoveWeightByPly[std::clamp(ply, 0, 511)]; }

// The share of hyp that the current move may take when k moves share it: the smaller of the share its
// weight gives it (up to max_ratio times its weight) and of what it may steal from the later moves.
// Single precision on purpose: the budget must come out the same on every build. A move of weight 0
// with no later move (0 / 0) takes the whole of hyp.
float share(int this_weight, int other_weight, const Candidate& c) {
  const float self = static_cast<float>(this_weight), others = static_cast<float>(other_weight);
  const float weighted = c.max_ratio * self;
  const float ratio1 = weighted / (others + weighted);
  const float ratio2 = (self + c.steal_ratio * others) / static_cast<float>(this_weight + other_weight);
  const float ratio = std::min(ratio1, ratio2);
  return std::isnan(ratio) ? 1.0f : ratio;
}

// minimum + floor(hyp * ratio), kept within [0, time]: a float product beyond the clock is never
// converted to int.
int candidate_ms(int64_t hyp, float ratio, int minimum, int time) {
  const float product = std::floor(static_cast<float>(hyp) * ratio);
  const int64_t limit = std::max(time, 0);
  const int64_t taken = product >= static_cast<float>(limit) ? limit : static_cast<int64_t>(product);
  return static_cast<int>(std::min<int64_t>(std::max<int64_t>(minimum + taken, 0), limit));
}

}  // namespace

void TimeBudget::allot(const GoLimits& limits, Color us, int game_ply, const TimingSettings& settings) {
  const int time = limits.time[us];
  const int64_t increment = limits.increment[us];
  const int moves = limits.movestogo > 0 ? std::min(limits.movestogo, MaxPlannedMoves) : MaxPlannedMoves;
  const int ply = std::clamp(game_ply, 0, 511);
  const int this_weight = weight_at(ply) * settings.slow_mover / 100;

  int64_t best_optimum = time, best_maximum = time;
  int other_weight = 0;  // the weights of the k - 1 moves after this one
  for (int k = 1; k <= moves; ++k) {
    if (k > 1) other_weight += weight_at(ply + 2 * (k - 1));
    // The clock left when k more moves are to be played, less the emergency reserve; 64 bits, as a
    // large clock plus many increments passes the int range.
    const int64_t reserve = settings.emergency_base_time +
                            int64_t{std::min(k, settings.emergency_move_horizon)} * settings.emergency_move_time;
    const int64_t hyp = std::max<int64_t>(time + (k - 1) * increment - reserve, 0);
    best_optimum = std::min<int64_t>(
        best_optimum, candidate_ms(hyp, share(this_weight, other_weight, OptimumCandidate),
                                   settings.minimum_thinking_time, time));
    best_maximum = std::min<int64_t>(
        best_maximum, candidate_ms(hyp, share(this_weight, other_weight, MaximumCandidate),
                                   settings.minimum_thinking_time, time));
  }
  if (settings.ponder) best_optimum += best_optimum / 4;  // pondering wins back part of the time spent
  best_optimum = std::min(best_optimum, best_maximum);

  optimum.store(static_cast<int>(best_optimum));
  maximum.store(static_cast<int>(best_maximum));
  extra.store(0);
}
