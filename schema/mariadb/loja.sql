create table r000001 (
  codigo integer not null primary key,
  data date,
  hora varchar(10),
  cod_funcionario varchar(6)
);
create table r000002 (
  codigo integer not null auto_increment primary key,
  cod_mesa integer not null,
  cod_produto varchar(20),
  produto varchar(100),
  qtde double precision,
  unitario double precision,
  total double precision,
  cancelado integer default 0,
  complemento varchar(100),
  transf_mesa integer,
  COD_VUVAVIR integer
);
create index r000002_mesa on r000002 (cod_mesa);
create table r000003 (
  codigo integer,
  descricao varchar(60)
);
create table c000025 (
  codigo varchar(6) not null primary key,
  codbarra varchar(20),
  produto varchar(100),
  unidade varchar(3),
  precovenda double precision
);
create index c000025_codbarra on c000025 (codbarra);
create index c000025_produto on c000025 (produto);
create table c000008 (
  codigo varchar(6) not null primary key,
  nome varchar(60),
  f_vendedor integer default 0
);
