// hand_list: the list type every statistics function takes.
//
// The server keeps its hands in one immutable vector and hands every engine function a list of
// pointers into it, so that a subset (one player's hands, a session, a filter's result) costs
// eight bytes per hand instead of a copy of each hand.
//
// Threading: plain values; the pointed-to hands must outlive the list.
#pragma once

#include <span>
#include <vector>

#include "hand/model.h"

namespace feltwise {

// A read-only list of hands, in the caller's order.
using HandList = std::span<const Hand* const>;

// Pointers to every hand of `hands`, in order; `hands` must outlive the result.
inline std::vector<const Hand*> hand_refs(std::span<const Hand> hands) {
  std::vector<const Hand*> refs;
  refs.reserve(hands.size());
  for (const Hand& h : hands) refs.push_back(&h);
  return refs;
}

}  // namespace feltwise
