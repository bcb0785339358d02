// A process: a task that owns an ordered list of tasks and updates the
// active ones in list order. The application state machine, the front end
// and a match are processes.
#pragma once

#include "app/Task.h"

#include <cstdint>

class TaskProcess : public TaskBase {
public:
    TaskProcess();
    // Deletes every task (DeleteAll).
    ~TaskProcess() override;

    void Update() override { UpdateAll(); }
    void Activate() override { ActivateAll(); }
    void Deactivate() override { DeactivateAll(); }

    // Updates every active task from the first to the last.
    void UpdateAll();
    // Activate (resp. Deactivate) of every task in list order, active or not.
    void ActivateAll();
    void DeactivateAll();
    // Deletes every task in list order through its virtual destructor and
    // empties the list.
    void DeleteAll();

    // Appends the task at the end of the list (the update order); the process
    // owns it from then on. False when no list node could be had: the task is
    // then not in the list and stays the caller's.
    bool Append(TaskBase* task);
    // Takes the task out of the list without deleting it; false when it is
    // not in the list.
    bool Remove(TaskBase* task);

    std::uint32_t GetCount() const { return m_Count; }

    // Calls f(task) for every task in list order.
    template <class F>
    void ForEachTask(F f) {
        for (Node* n = m_Sentinel.m_pNext; n != &m_Sentinel;) {
            Node* next = n->m_pNext;
            f(n->m_pTask);
            n = next;
        }
    }

private:
    // List nodes {next, previous, task} come from the small-block allocator;
    // the sentinel lives in the process.
    struct Node {
        Node* m_pNext;
        Node* m_pPrev;
        TaskBase* m_pTask;
    };

    Node m_Sentinel;
    std::uint32_t m_Count;
};
