// SPDX-License-Identifier: MIT
// Speech through the desktop's speech service. Every call returns at once: what is to be said is queued and sent
// from the main loop's wait, and a service that is slow or gone costs the caller nothing.
#pragma once

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Cancels what this program has queued or is saying before the new text.
#define SPEAK_PURGE 0x0001

// Queues `text` to be said; FALSE when no service can be reached now (a lost one is tried again at most once a
// minute) or the queue is full.
BOOL WINAPI SpeakTextW(LPCWSTR text, DWORD flags);
// TRUE when the speech service answers, trying to reach it now when it is not connected.
BOOL WINAPI SpeechServiceReady(void);
// The language (an IETF tag such as "en" or "de") in which later texts are said.
BOOL WINAPI SetSpeechLanguage(LPCWSTR tag);
// Lets go of the service's connection; the next SpeakTextW connects again.
void WINAPI SpeechClose(void);

#ifdef __cplusplus
}
#endif
