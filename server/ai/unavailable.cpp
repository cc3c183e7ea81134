/*
 * Builds the sentences shown to the user in place of an AI text that could not be written. lead
 * names what is missing for each AiText, and cause says why from the AiFailure's kind, model and
 * provider. unavailable_text joins the two as "lead: cause.", and too_few_hands_text pairs the
 * lead with the hand counts.
 */
#include "ai/unavailable.h"

#include <fmt/format.h>

#include <string_view>

namespace feltwise {
namespace {

// Fixed texts for the user to read, shown as written.
constexpr std::string_view kKeyFile = "~/.feltwise/.env";
constexpr std::string_view kErrorLog = "~/.feltwise/ai-errors.log";

// What is missing, as the sentence opens.
std::string_view lead(AiText text) {
  switch (text) {
    case AiText::kPlayerRead:
      return "No AI read of this player";
    case AiText::kPlayerChat:
      return "No AI answer about this player";
    case AiText::kCoachAnswer:
      return "Coach is unavailable right now";
    case AiText::kLeakReport:
      return "No AI leak report";
    case AiText::kSessionDebrief:
      return "No AI debrief of this session";
    case AiText::kProgressReview:
      return "No AI review of your progress";
    case AiText::kTiltNote:
      return "No AI note on this pattern";
    case AiText::kStudyNote:
      return "No AI note on this hand";
    case AiText::kHandSearch:
      return "The search was not understood, so all your hands are listed";
  }
  // Reached only for a value outside the enumerators, since every case returns.
  return "No AI text";
}

// Why it is missing, without the final full stop.
std::string cause(const AiFailure& why) {
  // The provider is derived from the failure's model, so the name and key variable match the
  // service that model would be sent to.
  const Provider provider = provider_of(why.model);
  const std::string_view name = provider_name(provider);
  const std::string_view variable = key_variable(provider);
  using Kind = AiFailure::Kind;
  switch (why.kind) {
    case Kind::kNone:
      // kNone falls through to the generic cause; unavailable_text expects a failed `why`.
      break;
    case Kind::kNoKey:
      // Argument {0} is used three times, so the variable is named once in the check and twice in
      // the instructions.
      return fmt::format(
          "no {0} is set for the model {1}. Add the line {0}=your-key to {2} or set {0} in the "
          "environment",
          variable, why.model, kKeyFile);
    case Kind::kConnectionError:
      return fmt::format(
          "{} could not be reached for the model {}; check the network (details "
          "in {})",
          name, why.model, kErrorLog);
    case Kind::kTimeout:
      return fmt::format("{} did not answer in time for the model {} (details in {})", name,
                         why.model, kErrorLog);
    case Kind::kHttpError:
      return fmt::format(
          "{} answered the request for the model {} with the error HTTP {} "
          "(details in {})",
          name, why.model, why.http_status, kErrorLog);
    case Kind::kBadResponse:
      // The only failure cause that points to no error log.
      return fmt::format("the answer of {} for the model {} was not in the form asked for", name,
                         why.model);
    case Kind::kError:
      return fmt::format("the call to {} for the model {} failed (details in {})", name, why.model,
                         kErrorLog);
  }
  return "the AI gave no answer";
}

}  // namespace

std::string unavailable_text(AiText text, const AiFailure& why) {
  // cause carries no final full stop, so one is added here.
  return fmt::format("{}: {}.", lead(text), cause(why));
}

std::string too_few_hands_text(AiText text, int64_t hands, int64_t needed) {
  // too_few_hands_text(kPlayerRead, 12, 20) gives "No AI read of this player: it needs at least 20
  // hands and there are 12."
  return fmt::format("{}: it needs at least {} hands and there are {}.", lead(text), needed, hands);
}

}  // namespace feltwise
