/*
 * Supplies the out-of-line parts of the two delegate kinds: creation, copying, calling and
 * comparison. A delegate refers to its subscriber without owning it, so the subscriber must
 * outlive every copy that may still be invoked.
 */
#include "foundation/StorableHandlerMaker.h"

SmallObjAllocatorHolder& SmallObjAllocatorHolder::Instance() {
    // Constructed on the first call.
    static SmallObjAllocatorHolder s_instance;
    return s_instance;
}

void StorableHandlerMaker::ConstructFunctionHandler(StorableHandler& out, PlainFunction function) {
    out.Reset(new FunctionDelegate(function));
}

Delegate* StorableHandlerMaker::MemberDelegate::Clone() const {
    return new MemberDelegate(m_pObject, m_Function, m_Caller);
}

void StorableHandlerMaker::MemberDelegate::Invoke(const void* event) const {
    // m_Caller is the CallAs instance that casts both erased values back to the subscriber's
    // class.
    m_Caller(m_pObject, m_Function, event);
}

bool StorableHandlerMaker::MemberDelegate::Equals(const Delegate& other) const {
    // The pointer cast yields null for another kind of delegate, which then compares unequal.
    const MemberDelegate* o = dynamic_cast<const MemberDelegate*>(&other);
    return o != nullptr && o->m_pObject == m_pObject && o->m_Function == m_Function;
}

Delegate* StorableHandlerMaker::FunctionDelegate::Clone() const { return new FunctionDelegate(m_Function); }

void StorableHandlerMaker::FunctionDelegate::Invoke(const void* event) const { m_Function(event); }

bool StorableHandlerMaker::FunctionDelegate::Equals(const Delegate& other) const {
    const FunctionDelegate* o = dynamic_cast<const FunctionDelegate*>(&other);
    return o != nullptr && o->m_Function == m_Function;
}
