/*
 * Runs the tick worker. Begin starts a low-priority thread whose Loop sends each tick to the
 * window synchronously and rests for the wait it returns. Stop sets the shared stopping flag,
 * signals the hurry event and answers sent messages until the thread ends.
 */
#include "thrProg.h"

#include "TickRhythm.h"

thrProg::thrProg(HWND target, UINT message, std::function<void(int)> waitOnWorker)
    : window(target), tickMessage(message), waitForInput(std::move(waitOnWorker))
{
    // Auto-reset and initially unset, so a Hurry with no rest pending stays set and ends the next
    // rest at once.
    hurry = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

thrProg::~thrProg()
{
    Stop();
    if (hurry != nullptr) {
        CloseHandle(hurry);
    }
}

bool thrProg::Begin()
{
    // Suspended so the priority is lowered before the first tick.
    thread = CreateThread(nullptr, 0, &thrProg::Run, this, CREATE_SUSPENDED, nullptr);
    if (thread == nullptr) {
        return false;
    }
    SetThreadPriority(thread, THREAD_PRIORITY_LOWEST);
    ResumeThread(thread);
    return true;
}

void thrProg::Hurry()
{
    SetEvent(hurry);
}

void thrProg::Stop()
{
    stopping = true;
    Hurry();
    if (thread == nullptr) {
        return;
    }
    // The worker may be inside its SendMessage: take sent messages here
    // until it has ended, so that neither waits for the other.
    for (;;) {
        const DWORD woke = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE);
        // Only WAIT_OBJECT_0 + 1, a pending sent message, loops; peeking delivers it.
        if (woke != WAIT_OBJECT_0 + 1) {
            break;
        }
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(thread);
    thread = nullptr;
}

DWORD WINAPI thrProg::Run(void* self)
{
    static_cast<thrProg*>(self)->Loop();
    return 0;
}

void thrProg::Loop()
{
    while (!stopping) {
        const LRESULT restMs = SendMessageW(window, tickMessage, 0, 0);
        // Checked again so a tick that ends during Stop starts no rest.
        if (stopping) {
            break;
        }
        Rest(static_cast<int>(restMs));
    }
}

void thrProg::Rest(int ms)
{
    if (ms == 0) {
        return;
    }
    if (ms > 0 && ms <= TickRhythm::BusyMs) {
        waitForInput(ms);
        return;
    }
    // A negative wait, such as -1, becomes INFINITE.
    WaitForSingleObject(hurry, ms < 0 ? INFINITE : static_cast<DWORD>(ms));
}
