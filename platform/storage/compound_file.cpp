// The handles of the public interface, over FileEngine.
#include "platform/storage/compound_file.h"

#include "platform/storage/file_engine.h"

namespace vantrel::storage {
namespace {

// Result of the common checks every handle call starts with.
HRESULT CheckUsable(const FileEngine& file, const Element& element) {
  if (element.removed) return STG_E_REVERTED;
  return file.health();
}

class StreamHandle final : public Stream {
 public:
  StreamHandle(std::shared_ptr<FileEngine> file, std::shared_ptr<Element> element)
      : file_(std::move(file)), element_(std::move(element)) {}

  HRESULT Read(void* buffer, uint32_t count, uint32_t* read) override {
    uint32_t got = 0;
    if (read != nullptr) *read = 0;
    if (HRESULT hr = CheckUsable(*file_, *element_); FAILED(hr)) return hr;
    if (buffer == nullptr && count > 0) return STG_E_INVALIDPOINTER;
    if (HRESULT hr = file_->Read(element_.get(), position_, buffer, count, &got); FAILED(hr)) return hr;
    position_ += got;
    if (read != nullptr) *read = got;
    return S_OK;
  }

  HRESULT Write(const void* data, uint32_t count, uint32_t* written) override {
    if (written != nullptr) *written = 0;
    if (HRESULT hr = CheckUsable(*file_, *element_); FAILED(hr)) return hr;
    if (data == nullptr && count > 0) return STG_E_INVALIDPOINTER;
    if (HRESULT hr = file_->Write(element_.get(), position_, data, count); FAILED(hr)) return hr;
    position_ += count;
    if (written != nullptr) *written = count;
    return S_OK;
  }

  HRESULT Seek(int64_t offset, SeekOrigin origin, uint64_t* new_position) override {
    if (HRESULT hr = CheckUsable(*file_, *element_); FAILED(hr)) return hr;
    int64_t base = 0;
    switch (origin) {
      case SeekOrigin::Set: base = 0; break;
      case SeekOrigin::Current: base = static_cast<int64_t>(position_); break;
      case SeekOrigin::End: base = static_cast<int64_t>(file_->SizeOf(element_.get())); break;
    }
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset)) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<uint64_t>(base + offset);
    if (new_position != nullptr) *new_position = position_;
    return S_OK;
  }

  HRESULT Stat(uint64_t* size) override {
    if (HRESULT hr = CheckUsable(*file_, *element_); FAILED(hr)) return hr;
    if (size == nullptr) return STG_E_INVALIDPOINTER;
    *size = file_->SizeOf(element_.get());
    return S_OK;
  }

  HRESULT SetSize(uint64_t size) override {
    if (HRESULT hr = CheckUsable(*file_, *element_); FAILED(hr)) return hr;
    return file_->Resize(element_.get(), size);
  }

  HRESULT Commit() override {
    if (HRESULT hr = CheckUsable(*file_, *element_); FAILED(hr)) return hr;
    return file_->Sync();
  }

 private:
  std::shared_ptr<FileEngine> file_;
  std::shared_ptr<Element> element_;
  uint64_t position_ = 0;
};

class StorageHandle final : public Storage {
 public:
  StorageHandle(std::shared_ptr<FileEngine> file, std::shared_ptr<Element> element)
      : file_(std::move(file)), element_(std::move(element)) {}

  HRESULT CreateStream(const std::u16string& name, StreamPtr* out) override {
    std::shared_ptr<Element> element;
    if (HRESULT hr = Begin(name, out); FAILED(hr)) return hr;
    if (HRESULT hr = file_->CreateElement(element_.get(), name, cfb::EntryType::Stream, &element); FAILED(hr))
      return hr;
    *out = std::make_shared<StreamHandle>(file_, std::move(element));
    return S_OK;
  }

  HRESULT OpenStream(const std::u16string& name, StreamPtr* out) override {
    std::shared_ptr<Element> element;
    if (HRESULT hr = Begin(name, out); FAILED(hr)) return hr;
    if (HRESULT hr = file_->Find(element_.get(), name, &element); FAILED(hr)) return hr;
    if (!element->is_stream()) return STG_E_FILENOTFOUND;
    if (HRESULT hr = file_->Prepare(element.get()); FAILED(hr)) return hr;
    *out = std::make_shared<StreamHandle>(file_, std::move(element));
    return S_OK;
  }

  HRESULT CreateStorage(const std::u16string& name, StoragePtr* out) override {
    std::shared_ptr<Element> element;
    if (HRESULT hr = Begin(name, out); FAILED(hr)) return hr;
    if (HRESULT hr = file_->CreateElement(element_.get(), name, cfb::EntryType::Storage, &element); FAILED(hr))
      return hr;
    *out = std::make_shared<StorageHandle>(file_, std::move(element));
    return S_OK;
  }

  HRESULT OpenStorage(const std::u16string& name, StoragePtr* out) override {
    std::shared_ptr<Element> element;
    if (HRESULT hr = Begin(name, out); FAILED(hr)) return hr;
    if (HRESULT hr = file_->Find(element_.get(), name, &element); FAILED(hr)) return hr;
    if (element->is_stream()) return STG_E_FILENOTFOUND;
    *out = std::make_shared<StorageHandle>(file_, std::move(element));
    return S_OK;
  }

  HRESULT DestroyElement(const std::u16string& name) override {
    if (HRESULT hr = CheckUsable(*file_, *element_); FAILED(hr)) return hr;
    if (!cfb::IsValidName(name)) return STG_E_INVALIDNAME;
    return file_->Destroy(element_.get(), name);
  }

  HRESULT Enumerate(std::vector<ElementInfo>* out) override {
    if (HRESULT hr = CheckUsable(*file_, *element_); FAILED(hr)) return hr;
    if (out == nullptr) return STG_E_INVALIDPOINTER;
    return file_->List(element_.get(), out);
  }

  HRESULT EnumerateReadable(std::vector<ElementInfo>* out) override {
    if (HRESULT hr = CheckUsable(*file_, *element_); FAILED(hr)) return hr;
    if (out == nullptr) return STG_E_INVALIDPOINTER;
    return file_->ListReadable(element_.get(), out);
  }

  HRESULT Commit() override {
    if (HRESULT hr = CheckUsable(*file_, *element_); FAILED(hr)) return hr;
    return file_->Sync();
  }

  HRESULT MoveTo(const std::string& path) {
    if (HRESULT hr = CheckUsable(*file_, *element_); FAILED(hr)) return hr;
    return file_->MoveTo(path);
  }

  HRESULT Space(SpaceUsage* out) override {
    if (HRESULT hr = CheckUsable(*file_, *element_); FAILED(hr)) return hr;
    if (out == nullptr) return STG_E_INVALIDPOINTER;
    return file_->Space(out);
  }

 private:
  template <typename Ptr>
  HRESULT Begin(const std::u16string& name, Ptr* out) {
    if (out == nullptr) return STG_E_INVALIDPOINTER;
    out->reset();
    if (HRESULT hr = CheckUsable(*file_, *element_); FAILED(hr)) return hr;
    if (!cfb::IsValidName(name)) return STG_E_INVALIDNAME;
    return S_OK;
  }

  std::shared_ptr<FileEngine> file_;
  std::shared_ptr<Element> element_;
};

}  // namespace

HRESULT CreateCompoundFile(const std::string& path, StoragePtr* root, const OpenOptions& options) {
  if (root == nullptr) return STG_E_INVALIDPOINTER;
  root->reset();
  std::shared_ptr<FileEngine> file;
  if (HRESULT hr = FileEngine::Create(path, options, &file); FAILED(hr)) return hr;
  *root = std::make_shared<StorageHandle>(file, file->root());
  return S_OK;
}

HRESULT OpenCompoundFile(const std::string& path, StoragePtr* root, const OpenOptions& options) {
  if (root == nullptr) return STG_E_INVALIDPOINTER;
  root->reset();
  std::shared_ptr<FileEngine> file;
  if (HRESULT hr = FileEngine::Open(path, options, &file); FAILED(hr)) return hr;
  *root = std::make_shared<StorageHandle>(file, file->root());
  return S_OK;
}

HRESULT RenameCompoundFile(const StoragePtr& root, const std::string& path) {
  auto* handle = dynamic_cast<StorageHandle*>(root.get());
  if (handle == nullptr) return STG_E_INVALIDPOINTER;
  return handle->MoveTo(path);
}

}  // namespace vantrel::storage
