// The network code's error reports, in the order pushed: every layer pushes
// {code, source file, line}, the network game drains them once a frame.
// Each code maps to an error class that selects the reaction; codes 116,
// 117 and 120 are not queued at all. The queue has no bound.
#pragma once

#include <cstdint>

struct NetErrorRecord {
    int m_Class;
    int m_Code;
    int m_Line;
    char m_File[260];
};

class NetErrorQueue {
public:
    NetErrorQueue();
    ~NetErrorQueue();
    NetErrorQueue(const NetErrorQueue&) = delete;
    NetErrorQueue& operator=(const NetErrorQueue&) = delete;

    // The class of a code; -1 for the codes that are not queued.
    static int ClassOf(int code);

    void Push(int code, const char* file, int line);
    // The oldest record, removed; false when the queue is empty.
    bool Pop(NetErrorRecord* out);
    // Drops up to n of the oldest records.
    void DropOldest(int n);
    // Forgets the n records pushed last (fewer when the queue holds fewer).
    void DropNewest(int n);
    int Count() const;

    // Reports pushed of a code since the queue was made, the codes that
    // are not queued included (the console's diagnostics list them).
    int ReportsOf(int code) const;
    // The codes reported so far, ascending, as "101:3,117:1" ("none" when
    // nothing was); at most size - 1 characters.
    void DescribeReports(char* out, int size) const;

private:
    struct Node {
        Node* next;
        Node* prev;
        NetErrorRecord record;
    };
    Node m_Head;
    static constexpr int kCountedCodes = 256;
    int m_Reports[kCountedCodes] = {};
    int m_OtherReports = 0;
};
