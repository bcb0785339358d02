// A list of program-side values standing for a generated SOAP array: List
// is any record with the members __ptr (the first Elem of a contiguous run)
// and __size (the element count); each Prog converts itself to an Elem.
//
// Text form: { N { first, second } }; an empty list is { 0 {  } }.
#pragma once

#include "foundation/SmallBlockAllocator.h"
#include "online/soapbase/Value.h"

#include <climits>
#include <cstdint>
#include <istream>
#include <ostream>
#include <utility>
#include <vector>

namespace VRAN_SOAP {

template <class Prog, class Elem, class List>
class Sequence : public std::vector<Prog, SmallBlockAllocTemplate<Prog>>, public SoapValue<List> {
public:
    using Elements = std::vector<Prog, SmallBlockAllocTemplate<Prog>>;
    using Elements::Elements;
    using Elements::clear;

    Sequence() = default;
    Sequence(const Sequence&) = default;
    Sequence& operator=(const Sequence&) = default;
    ~Sequence() override = default;

    void Print(std::ostream& out) const override {
        out << "{ " << this->size() << " { ";
        bool first = true;
        for (const Prog& element : *this) {
            if (!first) out << ", ";
            first = false;
            element.Print(out);
        }
        out << " } }";
    }

    // Into a list of its own: the Sequence changes only when the whole
    // text was read. Elements are appended as they are read, so a count
    // far beyond the text costs nothing.
    void Read(std::istream& in) override {
        std::int64_t count = 0;
        if (!TextForm::Expect(in, '{') || !TextForm::ReadInteger(in, count) || !TextForm::Expect(in, '{')) {
            in.setstate(std::ios::failbit);
            return;
        }
        Elements read;
        for (std::int64_t i = 0; i < count; ++i) {
            Prog element;
            element.Read(in);
            if (in.fail() || (i + 1 < count && !TextForm::Expect(in, ','))) {
                in.setstate(std::ios::failbit);
                return;
            }
            read.push_back(std::move(element));
        }
        if (!TextForm::Expect(in, '}') || !TextForm::Expect(in, '}')) return;
        static_cast<Elements&>(*this) = std::move(read);
    }

    // Every element destroyed; the storage stays.
    void Clear() override { this->clear(); }

    // One zeroed block for all elements, each converted into its place. The
    // run is never null: an empty list gives one zeroed element with the
    // count 0, which the runtime writes as an empty array. Null and 0 only
    // when the allocator has no memory.
    List ToSoap(Allocator& allocator) const override {
        List list{};
        const std::size_t count = this->size();
        if (count > static_cast<std::size_t>(INT_MAX) || count > SIZE_MAX / sizeof(Elem)) return list;
        const std::size_t slots = count == 0 ? 1 : count;
        Elem* run = static_cast<Elem*>(allocator.Alloc(slots * sizeof(Elem)));
        if (run == nullptr) return list;
        for (std::size_t i = 0; i < count; ++i) run[i] = (*this)[i].ToSoap(allocator);
        list.__ptr = run;
        list.__size = static_cast<int>(count);
        return list;
    }

    friend bool operator==(const Sequence& a, const Sequence& b) {
        return static_cast<const Elements&>(a) == static_cast<const Elements&>(b);
    }
};

}  // namespace VRAN_SOAP
