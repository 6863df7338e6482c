/*
 * Keeps the current prompt in an atomic, non-owning pointer; replacing it deletes nothing.
 */
#include "common/prompt.h"

#include <atomic>

namespace pedivia {

namespace {
std::atomic<IPrompt*> GPrompt{nullptr};
}

IPrompt* Prompt() { return GPrompt.load(); }
void DefinirPrompt(IPrompt* prompt) { GPrompt.store(prompt); }

}  // namespace pedivia
