// libFuzzer target for the string heap under pressure: random statements
// (new, assign, concat, substring, case change, free, temporaries held and
// released, forced squeezes and compactions, segment strings) on a small
// heap, each followed by a check of every live value against a model of
// plain std::string values and of the heap's invariants.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/kernel/runtime_errors.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/string_heap.h"
#include "support/heap_probe.h"
#include "support/test_platform.h"

namespace {

using namespace quendrel;

// A live string and the text it must hold, kept in a plain std::string model.
struct Value {
    StringDescriptor* d;
    std::string model;
};

// Uses the descriptor's length rather than a terminator, so embedded zero bytes are compared too.
std::string text_of(const StringDescriptor* d) {
    return std::string(reinterpret_cast<const char*>(d->text), size_t(d->length));
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "heap stress: %s\n", what.c_str());
    std::abort();
}

class Stress {
public:
    // The segment is reset and the permanent strings made before any statement runs.
    explicit Stress(FuzzedDataProvider& in) : in_(in) {
        heap_.reset_segment();
        heap_.create_permanent_strings();
    }

    // Each statement is followed at once by a full check, so a fault shows at the step that caused
    // it. The loop ends when the input is used up.
    void run() {
        while (in_.remaining_bytes() > 0) {
            step(in_.ConsumeIntegralInRange<int>(0, 13));
            check();
        }
    }

private:
    // The bytes follow from one seed, stepping by 7 and wrapping past 255. Seed 250 gives 250,
    // then 1, then 8. Lengths run 0 to 80, so empty strings occur.
    std::string some_text() {
        const size_t n = in_.ConsumeIntegralInRange<size_t>(0, 80);
        std::string s(n, '\0');
        const uint8_t seed = in_.ConsumeIntegral<uint8_t>();
        for (size_t i = 0; i < n; ++i) s[i] = char(seed + i * 7);
        return s;
    }
    // A temporary of the model's size. The copy is skipped for empty text.
    StringDescriptor* fresh_temporary(const std::string& s) {
        StringDescriptor* t = heap_.string_new(uint32_t(s.size()), true);
        if (!s.empty()) std::memcpy(t->text, s.data(), s.size());
        return t;
    }
    // Returns null for an empty list. The pointer is good only until that vector next changes.
    Value* pick(std::vector<Value>& from) {
        if (from.empty()) return nullptr;
        return &from[in_.ConsumeIntegralInRange<size_t>(0, from.size() - 1)];
    }
    // A statement's operand: a variable, or a temporary made for it.
    StringDescriptor* operand(std::string& model) {
        if (in_.ConsumeBool()) {
            if (Value* v = pick(variables_)) {
                model = v->model;
                return v->d;
            }
        }
        model = some_text();
        return fresh_temporary(model);
    }
    // A result stored the way generated code stores it, into a variable.
    void store(StringDescriptor* result, const std::string& model) {
        Value* target = pick(variables_);
        if (!target || in_.ConsumeBool()) {
            StringDescriptor* v = heap_.string_new(0, false);
            heap_.string_assign(v, result);
            variables_.push_back({v, model});
        } else {
            heap_.string_assign(target->d, result);
            target->model = model;
        }
    }
    // Releases every temporary down to mark 1 at the end of each statement. While temporaries are
    // held nothing is released, so temporaries pile up across statements.
    void end_statement() {
        if (held_.empty()) heap_.temp_cleanup(1, 0);
    }

    void step(int op) {
        switch (op) {
            case 0: {  // a new variable
                const std::string s = some_text();
                StringDescriptor* v = heap_.string_new(0, false);
                heap_.string_assign(v, fresh_temporary(s));
                variables_.push_back({v, s});
                break;
            }
            // Kind 1 may pick the target as its own source, which exercises assignment to itself.
            case 1: {  // assignment from a temporary, a variable or a literal
                Value* target = pick(variables_);
                if (!target) break;
                const int kind = in_.ConsumeIntegralInRange<int>(0, 2);
                if (kind == 0) {
                    target->model = some_text();
                    heap_.string_assign(target->d, fresh_temporary(target->model));
                } else if (kind == 1) {
                    Value* source = pick(variables_);
                    heap_.string_assign(target->d, source->d);
                    target->model = source->model;
                } else {
                    literals_.push_back(some_text());
                    const std::string& s = literals_.back();
                    heap_.string_assign(target->d,
                                        heap_.string_literal(s.data(), uint32_t(s.size())));
                    target->model = s;
                }
                break;
            }
            case 2: {  // concatenation
                std::string ma, mb;
                StringDescriptor* a = operand(ma);
                StringDescriptor* b = operand(mb);
                store(heap_.string_concat(a, b), ma + mb);
                break;
            }
            case 3: {  // substring
                std::string m;
                StringDescriptor* s = operand(m);
                const int32_t start = in_.ConsumeIntegralInRange<int32_t>(1, 90);
                const int32_t count = in_.ConsumeIntegralInRange<int32_t>(0, 90);
                // A start past the end gives empty text. Otherwise the substring is clipped, so
                // "abc" from 2 for 90 gives "bc".
                const std::string expected =
                    size_t(start) <= m.size() ? m.substr(size_t(start) - 1, size_t(count)) : "";
                store(functions_.mid_string(s, start, count), expected);
                break;
            }
            case 4: {  // case change
                std::string m;
                StringDescriptor* s = operand(m);
                // Only ASCII a to z change case. Other bytes, including those above 127, stay as
                // they are.
                for (char& c : m)
                    if (c >= 'a' && c <= 'z') c = char(c - 32);
                store(functions_.upper_case(s), m);
                break;
            }
            // The string is freed on the heap first, then dropped from the list so it is never
            // checked again.
            case 5: {  // free a variable
                if (variables_.empty()) break;
                const size_t i = in_.ConsumeIntegralInRange<size_t>(0, variables_.size() - 1);
                heap_.string_free(variables_[i].d);
                variables_.erase(variables_.begin() + long(i));
                break;
            }
            // The mark is taken only at the first held temporary, so case 7 releases all held ones
            // together.
            case 6: {  // a temporary held across statements
                if (held_.empty()) mark_ = heap_.temp_count();
                const std::string s = some_text();
                held_.push_back({fresh_temporary(s), s});
                break;
            }
            // The cleanup happens before the list is cleared, so the models never outlive their
            // descriptors.
            case 7:  // the held temporaries' statement ends
                heap_.temp_cleanup(mark_, 0);
                held_.clear();
                break;
            // Cases 8, 9, 12 and 13 force squeezes and compactions at random moments, so live
            // values must survive being moved.
            case 8: StringHeapProbe::squeeze_heap_list(heap_); break;
            case 9:
                StringHeapProbe::compact_heap(heap_, in_.ConsumeIntegralInRange<uint32_t>(0, 200));
                break;
            // At most 32 segment strings are live. A failed segment allocation ends the run.
            case 10: {  // a segment variable with its record
                if (segment_.size() >= 32) break;
                const std::string s = some_text();
                StringDescriptor* d = heap_.segment_string_new(uint32_t(s.size()), false);
                if (!d) fail("no segment string");
                if (!s.empty()) std::memcpy(d->text, s.data(), s.size());
                segment_.push_back({d, s});
                break;
            }
            case 11: {  // assignment to a segment variable, or freeing one
                if (segment_.empty()) break;
                const size_t i = in_.ConsumeIntegralInRange<size_t>(0, segment_.size() - 1);
                if (in_.ConsumeBool()) {
                    heap_.string_free(segment_[i].d);
                    segment_.erase(segment_.begin() + long(i));
                } else {
                    literals_.push_back(some_text());
                    const std::string& s = literals_.back();
                    heap_.string_assign(segment_[i].d,
                                        heap_.string_literal(s.data(), uint32_t(s.size())));
                    segment_[i].model = s;
                }
                break;
            }
            case 12: StringHeapProbe::compact_segment(heap_); break;
            case 13: StringHeapProbe::squeeze_segment_list(heap_); break;
        }
        end_statement();
    }

    // The run fails on any pending runtime error, on any live value differing from its model, or
    // on a broken heap invariant.
    void check() {
        if (run_.pending_error.load() != 0)
            fail("error " + std::to_string(run_.pending_error.load()));
        for (const auto* list : {&variables_, &held_, &segment_})
            for (const Value& v : *list)
                if (text_of(v.d) != v.model) fail("a value changed under the heap");
        const std::string broken = StringHeapProbe::broken_invariant(heap_);
        if (!broken.empty()) fail(broken);
    }

    FuzzedDataProvider& in_;
    TestPlatform platform_;
    RunState run_;
    RuntimeErrors errors_{run_, platform_};
    EmulatedMemory memory_;
    StringHeap heap_{errors_, memory_, 256};
    StringFunctions functions_{heap_, errors_};
    std::vector<Value> variables_, held_, segment_;
    std::vector<std::string> literals_;  // outlive the descriptors over them
    // Starts at the same mark that end_statement cleans up to.
    uint32_t mark_ = 1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    Stress(in).run();
    return 0;
}
