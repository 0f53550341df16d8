// The component helper used inside one module: interface tables with base
// interfaces, creation results, and the module's object count.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/com/component.h"
#include "platform/com/ref.h"

namespace {

using vantrel::com::AlsoAnswers;
using vantrel::com::Implements;
using vantrel::com::Ref;
namespace this_module = vantrel::com::this_module;

// The two ids differ in one digit of Data1 (40 against 41), so a lookup has to compare whole GUIDs
// to tell the interfaces apart.
constexpr IID IID_IShape = vantrel::com::GuidLiteral("{0B5C2D40-71A3-4E8B-9C11-2F6E5A7D3B01}");
constexpr IID IID_ISquare = vantrel::com::GuidLiteral("{0B5C2D41-71A3-4E8B-9C11-2F6E5A7D3B01}");

struct IShape : IUnknown {
  virtual int Sides() = 0;

 protected:
  // Protected and non-virtual: deleting through an interface pointer does not compile, which
  // leaves Release as the way to end an object.
  ~IShape() = default;
};

struct ISquare : IShape {
  virtual int Edge() = 0;

 protected:
  ~ISquare() = default;
};

// ISquare already derives from IShape, so the shape interface is listed as an additional answer
// rather than as a second implemented interface. Both ids then lead to the same IShape part of the
// object.
class Square final
    : public vantrel::com::Object<Square, Implements<ISquare, IID_ISquare>,
                                  AlsoAnswers<IShape, IID_IShape>> {
 public:
  explicit Square(int edge) : edge_(edge) {
    // Gives the tests a constructor that fails on demand; an edge of 0 is still accepted.
    if (edge < 0) throw std::invalid_argument("negative edge");
  }
  int Sides() override { return 4; }
  int Edge() override { return edge_; }

 private:
  int edge_;
};

TEST(Component, AnswersABaseInterfaceThroughTheDerivedOne) {
  // Counts are compared with this starting value rather than with zero, so the test does not
  // depend on what else in the module is alive.
  const long before = this_module::ObjectCount();
  {
    // The inner scope makes all three references release before the count is read again below.
    Ref<ISquare> square;
    ASSERT_EQ(Square::NewInstance(IID_ISquare, square.PutVoid(), 3), S_OK);
    EXPECT_EQ(this_module::ObjectCount(), before + 1);
    Ref<IShape> shape;
    ASSERT_EQ(square.As(IID_IShape, &shape), S_OK);
    EXPECT_EQ(shape.Get(), static_cast<IShape*>(square.Get()));
    EXPECT_EQ(shape->Sides(), 4);
    Ref<IUnknown> unknown;
    ASSERT_EQ(shape.As(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown.Get(), static_cast<IUnknown*>(square.Get()));
    EXPECT_EQ(square->Edge(), 3);
  }
  EXPECT_EQ(this_module::ObjectCount(), before) << "the last Release deletes the object";
}

TEST(Component, CreationFailuresLeaveNothingBehind) {
  const long before = this_module::ObjectCount();
  // A non-null start value, so that the null check after the failed call proves the call cleared
  // the pointer.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(Square::NewInstance(IID_IClassFactory, &object, 2), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(Square::NewInstance(IID_ISquare, &object, -1), E_FAIL) << "constructor threw";
  EXPECT_EQ(Square::NewInstance(IID_ISquare, nullptr, 2), E_POINTER);
  // Covers all three failures at once: the refused interface, the throwing constructor and the
  // null out pointer must each leave the count where it was.
  EXPECT_EQ(this_module::ObjectCount(), before);

  Square* made = nullptr;
  ASSERT_EQ(Square::NewObject(&made, 5), S_OK);
  EXPECT_EQ(made->Release(), 0u) << "NewObject hands over exactly one reference";
}

}  // namespace
