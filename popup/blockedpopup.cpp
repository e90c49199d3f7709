/*
 * Carries out a block once it has been decided. NotifyBlocked turns the shared settings into a
 * plan through PlanBlockNotification and makes the beep, sound and status calls.
 * RecordBlockedPopup counts the popup and appends the opener's address to the shared history while
 * holding the data mutex. The beep and sound go through replaceable function pointers.
 */
#include "blockedpopup.h"

#include "handles.h"
#include "historyappend.h"
#include "historyregion.h"
#include "popup_resource.h"
#include "popuprules.h"
#include "resourcemodule.h"
#include "settingsstore.h"
#include "textbuf.h"
#include "textconv.h"

#include <mmsystem.h>
#include <oleauto.h>

#include <new>
#include <string>

namespace qv {
namespace {

BeepCall g_beep = Beep;
PlaySoundCall g_playSound = PlaySoundA;

// Passed to AppendHistoryLine, so matches in the history start only at character boundaries of
// ConversionCodePage().
bool IsLeadByte(unsigned char byte) {
    return IsDBCSLeadByteEx(ConversionCodePage(), byte) != FALSE;
}

// The address as a history line: ANSI text followed by "\n". Empty when it cannot be
// converted.
std::string HistoryLine(const wchar_t* url) {
    std::string line;
    // A conversion failure and an empty result both give an empty line, which RecordBlockedPopup
    // then skips.
    if (FAILED(WideToAnsi(url, line)) || line.empty())
        return std::string();
    line += '\n';
    return line;
}

void ShowStatusText(IHTMLWindow2* window) {
    // One wide character per ANSI byte, terminator included, is enough for the converted text.
    wchar_t wide[sizeof kBlockedStatusText] = {};
    MultiByteToWideChar(ConversionCodePage(), 0, kBlockedStatusText, -1, wide,
                        sizeof kBlockedStatusText);
    BSTR text = SysAllocString(wide);
    if (!text)
        return;
    window->put_defaultStatus(text);
    SysFreeString(text);
}

} // namespace

void SetNotificationSoundCalls(BeepCall beep, PlaySoundCall playSound) {
    g_beep = beep ? beep : Beep;
    g_playSound = playSound ? playSound : PlaySoundA;
}

void NotifyBlocked(const SharedSettings& settings, IHTMLWindow2* topWindow) {
    BlockNotification plan = PlanBlockNotification(settings, topWindow != nullptr);
    // 250 Hz for 100 ms.
    if (plan.beep)
        g_beep(250, 100);
    // Without the resource module no sound is played at all, not even a sound file.
    HMODULE module = ResourceModule();
    if (module) {
        if (plan.sound == BlockSound::File) {
            // The record is shared memory: copy the name bounded and terminated.
            char soundFile[kSoundFileSize] = {};
            CopyText(soundFile, sizeof soundFile, settings.soundFile, kSoundFileSize);
            g_playSound(soundFile, module, SND_FILENAME | SND_ASYNC);
        } else if (plan.sound == BlockSound::BuiltIn) {
            g_playSound(QV_POPUP_SOUND_NAME, module, SND_RESOURCE | SND_ASYNC);
        }
    }
    if (plan.statusText)
        ShowStatusText(topWindow);
}

void RecordBlockedPopup(HANDLE dataMutex, const wchar_t* url) {
    // Counted before waiting for the mutex, so the count is kept even when the lock times out.
    CountBlockedPopup();
    MutexLock lock(dataMutex, kRecordWaitMs);
    if (!lock.acquired())
        return;
    // Guards the string growth in HistoryLine; the lock's destructor releases the mutex on both
    // paths.
    try {
        StoreBlockedTotal();
        if (Settings().enableHistory && url) {
            std::string line = HistoryLine(url);
            char* history = HistoryBuffer();
            if (history && !line.empty())
                AppendHistoryLine(history, kHistoryBufferSize, line.data(), line.size(),
                                  IsLeadByte);
        }
    } catch (...) {
        // Out of memory for a long address: the counters are right, the line is left out.
    }
}

} // namespace qv
