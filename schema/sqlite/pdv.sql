create table parametros (
  BANCO_HOST varchar(100),
  BANCO_CAMINHO_BASE varchar(255),
  QT_MESA integer,
  HABILITA_IMP_COZ integer default 0,
  IMPRESSORA_COZINHA_PORTA varchar(255)
);
create table estoque (
  codigo varchar(20) not null primary key,
  IMP_ALVO varchar(10)
);
create table adm (
  codigo integer not null primary key,
  nome varchar(60),
  info2 integer,
  info3 integer
);
