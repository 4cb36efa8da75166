// Cabinet files through libgcab, in memory: a member's name never becomes a
// host path.
#include "ce/cabinet.h"

#include <libgcab.h>

#include <memory>

namespace ce {

namespace {

// Deleter for GPtr: it gives up one reference instead of freeing, so an object that a cabinet or
// folder also holds lives on after its GPtr is gone.
template <typename T>
struct GObjectUnref {
  void operator()(T* p) const {
    if (p) g_object_unref(p);
  }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref<T>>;

// Consumes `e`: the message is copied before g_error_free releases it, so the caller must not use
// the error again. Without an error or a message the fallback is the answer.
std::string TakeError(GError* e, const char* fallback) {
  std::string text = e && e->message ? e->message : fallback;
  if (e) g_error_free(e);
  return text;
}

}  // namespace

std::optional<std::vector<CabinetMember>> ReadCabinet(std::string_view file, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<std::vector<CabinetMember>> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (file.size() < 4 || file.substr(0, 4) != "MSCF") return fail("not a Cabinet file");
  // GLib does not copy this memory. The stream reads the caller's `file` directly, so the view's
  // data must stay in place until the extraction below is done.
  GPtr<GInputStream> in(g_memory_input_stream_new_from_data(file.data(), static_cast<gssize>(file.size()), nullptr));
  GPtr<GCabCabinet> cab(gcab_cabinet_new());
  GError* e = nullptr;
  if (!gcab_cabinet_load(cab.get(), in.get(), nullptr, &e)) return fail("damaged Cabinet file: " + TakeError(e, "?"));
  GPtrArray* folders = gcab_cabinet_get_folders(cab.get());
  // Adds up the sizes the cabinet states for its members, across all folders, so that both limits
  // are checked before the extraction takes memory for their content.
  std::size_t total = 0, count = 0;
  for (guint i = 0; folders && i < folders->len; ++i) {
    GSList* files = gcab_folder_get_files(static_cast<GCabFolder*>(g_ptr_array_index(folders, i)));
    for (GSList* f = files; f; f = f->next) {
      total += gcab_file_get_size(static_cast<GCabFile*>(f->data));
      ++count;
    }
    // Frees only the list's nodes; the files belong to the folder and are listed again after the
    // extraction.
    g_slist_free(files);
  }
  if (total > kMaxCabinetBytes || count > kMaxCabinetMembers) return fail("Cabinet file too large");
  // With no target path libgcab keeps each member's content in memory, where gcab_file_get_bytes
  // finds it below.
  if (!gcab_cabinet_extract(cab.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &e))
    return fail("damaged Cabinet file: " + TakeError(e, "?"));
  std::vector<CabinetMember> members;
  for (guint i = 0; folders && i < folders->len; ++i) {
    GSList* files = gcab_folder_get_files(static_cast<GCabFolder*>(g_ptr_array_index(folders, i)));
    for (GSList* f = files; f; f = f->next) {
      auto* cf = static_cast<GCabFile*>(f->data);
      CabinetMember m;
      m.name = gcab_file_get_name(cf) ? gcab_file_get_name(cf) : "";
      if (GBytes* b = gcab_file_get_bytes(cf)) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(b, &size));
        if (data) m.bytes.assign(data, size);
      }
      members.push_back(std::move(m));
    }
    g_slist_free(files);
  }
  return members;
}

std::optional<std::string> WriteCabinet(const std::vector<CabinetMember>& members) {
  GPtr<GCabCabinet> cab(gcab_cabinet_new());
  GPtr<GCabFolder> folder(gcab_folder_new(GCAB_COMPRESSION_MSZIP));
  for (const auto& m : members) {
    GBytes* bytes = g_bytes_new(m.bytes.data(), m.bytes.size());
    GPtr<GCabFile> file(gcab_file_new_with_bytes(m.name.c_str(), bytes));
    // The cabinet's file object holds its own reference to the bytes, so this one is dropped.
    g_bytes_unref(bytes);
    if (!gcab_folder_add_file(folder.get(), file.get(), FALSE, nullptr, nullptr)) return std::nullopt;
  }
  if (!gcab_cabinet_add_folder(cab.get(), folder.get(), nullptr)) return std::nullopt;
  GPtr<GOutputStream> out(g_memory_output_stream_new_resizable());
  GError* e = nullptr;
  if (!gcab_cabinet_write_simple(cab.get(), out.get(), nullptr, nullptr, nullptr, &e)) {
    // Called only to free the error; its text is not needed.
    TakeError(e, "");
    return std::nullopt;
  }
  g_output_stream_close(out.get(), nullptr, nullptr);
  auto* mem = G_MEMORY_OUTPUT_STREAM(out.get());
  return std::string(static_cast<const char*>(g_memory_output_stream_get_data(mem)),
                     g_memory_output_stream_get_data_size(mem));
}

}  // namespace ce
