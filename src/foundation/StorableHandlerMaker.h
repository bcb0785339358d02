// Builds the two kinds of delegate into a StorableHandler.
//
// A member delegate holds an object and one of its non-virtual member
// functions taking (const void*); both are kept in the type-erased forms
// StorableHandlerMaker::ConversionObject* and a ConversionObject member
// pointer, which is what makes two delegates of different subscriber classes
// comparable. The subscriber's own class is restored for the call.
#pragma once

#include "foundation/Delegate.h"
#include "foundation/StorableHandler.h"

class StorableHandlerMaker {
public:
    class ConversionObject;  // never defined: only pointers to it exist
    using ConversionFunction = void (ConversionObject::*)(const void*);
    using PlainFunction = void (*)(const void*);

    // A member delegate for (object, memberFunction), stored into `out`,
    // which owns it from then on.
    template <class T>
    static void ConstructHandlerImpl(StorableHandler& out, T* object, void (T::*memberFunction)(const void*)) {
        out.Reset(new MemberDelegate(reinterpret_cast<ConversionObject*>(object),
                                     reinterpret_cast<ConversionFunction>(memberFunction), &CallAs<T>));
    }
    // A function delegate for `function`, stored into `out`.
    static void ConstructFunctionHandler(StorableHandler& out, PlainFunction function);

private:
    using Caller = void (*)(ConversionObject*, ConversionFunction, const void*);

    template <class T>
    static void CallAs(ConversionObject* object, ConversionFunction function, const void* event) {
        T* target = reinterpret_cast<T*>(object);
        (target->*reinterpret_cast<void (T::*)(const void*)>(function))(event);
    }

    class MemberDelegate final : public Delegate {
    public:
        MemberDelegate(ConversionObject* object, ConversionFunction function, Caller caller)
            : m_pObject(object), m_Function(function), m_Caller(caller) {}
        Delegate* Clone() const override;
        void Invoke(const void* event) const override;
        bool Equals(const Delegate& other) const override;

    private:
        ConversionObject* m_pObject;
        ConversionFunction m_Function;
        Caller m_Caller;  // follows from the subscriber's class; not compared
    };

    class FunctionDelegate final : public Delegate {
    public:
        explicit FunctionDelegate(PlainFunction function) : m_Function(function) {}
        Delegate* Clone() const override;
        void Invoke(const void* event) const override;
        bool Equals(const Delegate& other) const override;

    private:
        PlainFunction m_Function;
    };
};
