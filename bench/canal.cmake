# The store's calls through their worker thread, and the window's event loop
# while the store is silent (the relay comes from the tests' helpers).
if(TARGET vuvavir_testes_rede)
  add_executable(bench_canal bench_canal.cpp)
  target_link_libraries(bench_canal PRIVATE vuvavir_loja_bench vuvavir_testes_rede)
endif()
