/*
 * Keeps a process's tasks in a circular list whose sentinel links to itself when empty, so adding
 * and removing need no special case at the ends. Nodes and tasks are freed separately.
 */
#include "app/TaskProcess.h"

#include "foundation/SmallBlockAllocator.h"

TaskProcess::TaskProcess() : TaskBase(1), m_Sentinel{&m_Sentinel, &m_Sentinel, nullptr}, m_Count(0) {}

TaskProcess::~TaskProcess() { DeleteAll(); }

void TaskProcess::UpdateAll() {
    ForEachTask([](TaskBase* task) {
        // The flag is read as the walk reaches each task, so an earlier task can switch off a
        // later one within the same update.
        if (task->m_Active) task->Update();
    });
}

void TaskProcess::ActivateAll() {
    ForEachTask([](TaskBase* task) { task->Activate(); });
}

void TaskProcess::DeactivateAll() {
    ForEachTask([](TaskBase* task) { task->Deactivate(); });
}

void TaskProcess::DeleteAll() {
    ForEachTask([](TaskBase* task) { delete task; });
    // The tasks are already deleted; this pass frees the nodes, reading each next link before its
    // node goes.
    for (Node* n = m_Sentinel.m_pNext; n != &m_Sentinel;) {
        Node* next = n->m_pNext;
        SmallBlockAllocator::OutlineFree(n, sizeof(Node));
        n = next;
    }
    m_Sentinel.m_pNext = m_Sentinel.m_pPrev = &m_Sentinel;
    m_Count = 0;
}

bool TaskProcess::Append(TaskBase* task) {
    Node* node = static_cast<Node*>(SmallBlockAllocator::Alloc(sizeof(Node)));
    if (!node) return false;
    node->m_pTask = task;
    node->m_pNext = &m_Sentinel;
    node->m_pPrev = m_Sentinel.m_pPrev;
    m_Sentinel.m_pPrev->m_pNext = node;
    m_Sentinel.m_pPrev = node;
    ++m_Count;
    return true;
}

bool TaskProcess::Remove(TaskBase* task) {
    for (Node* n = m_Sentinel.m_pNext; n != &m_Sentinel; n = n->m_pNext) {
        if (n->m_pTask != task) continue;
        n->m_pPrev->m_pNext = n->m_pNext;
        n->m_pNext->m_pPrev = n->m_pPrev;
        SmallBlockAllocator::OutlineFree(n, sizeof(Node));
        --m_Count;
        return true;
    }
    return false;
}
